// The entry the desktop starts with no terminal: "vantrel:" links (`vantrel-link -- LINK`) and
// the file manager's verbs (`vantrel-link --copy-web -- PATH…`). The run is the command's; a
// failure, and a copy's success, also reach the user as a notification.
#include <string>
#include <vector>

#include "vantrel/cli.h"
#include "vantrel/sys/alert.h"
#include "vantrel/sys/process.h"

int main(int argc, char** argv) {
  vantrel::sys::reset_child_signal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const vantrel::cli::Finish finish = vantrel::cli::run_link_entry(args);
  if (!finish.notice.empty()) {
    vantrel::sys::show_notice(vantrel::cli::LINK_ALERT_TITLE, finish.notice);
  }
  if (!finish.failure.empty()) {
    vantrel::sys::show_alert(vantrel::cli::LINK_ALERT_TITLE, finish.failure);
  }
  return finish.status;
}

// The entry of "vantrel:" links (`vantrel-link -- LINK`), which the desktop starts with no
// terminal: the run is the command's, and a failure also reaches the user as a notification.
#include <string>
#include <vector>

#include "vantrel/cli.h"
#include "vantrel/sys/alert.h"
#include "vantrel/sys/process.h"

int main(int argc, char** argv) {
  vantrel::sys::reset_child_signal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const vantrel::cli::Finish finish = vantrel::cli::run_link(args);
  if (!finish.failure.empty()) {
    vantrel::sys::show_alert(vantrel::cli::LINK_ALERT_TITLE, finish.failure);
  }
  return finish.status;
}

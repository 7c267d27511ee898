// The entry of "vantrel:" links (`vantrel-link.exe -- "%1"`) and of Explorer's verbs
// (`vantrel-link.exe --copy-web -- "%1"`) on Windows: a program of the GUI subsystem, so a
// click opens no console window. The run is the command's; a failure is shown in a message
// box, a copy's success in a balloon. The arguments come from the UTF-16 command line, split by
// CommandLineToArgvW, and reach the driver as UTF-8; however a link's quotes split it, every
// piece stays positional text (`cli::run_link`).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "vantrel/cli.h"
#include "vantrel/sys/alert.h"
#include "vantrel/sys/wide-win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int argc = 0;
  if (wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i) args.push_back(vantrel::sys::narrow(argv[i]));
    ::LocalFree(argv);
  }
  const vantrel::cli::Finish finish = vantrel::cli::run_link_entry(args);
  if (!finish.notice.empty()) {
    vantrel::sys::show_notice(vantrel::cli::LINK_ALERT_TITLE, finish.notice);
  }
  if (!finish.failure.empty()) {
    vantrel::sys::show_alert(vantrel::cli::LINK_ALERT_TITLE, finish.failure);
  }
  return finish.status;
}

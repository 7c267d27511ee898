// The entry of "vantrel:" links on Windows (`vantrel-link.exe -- "%1"`): a program of the GUI
// subsystem, so a click on a link opens no console window. The run is the command's; a
// failure is shown in a message box. The arguments come from the UTF-16 command line, split by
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
  const vantrel::cli::Finish finish = vantrel::cli::run_link(args);
  if (!finish.failure.empty()) {
    vantrel::sys::show_alert(vantrel::cli::LINK_ALERT_TITLE, finish.failure);
  }
  return finish.status;
}

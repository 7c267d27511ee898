// The browser host's entry on Windows: the arguments arrive as UTF-16 through wmain and reach
// the host as UTF-8.
#include <string>
#include <vector>

#include "vantrel/host/host.h"
#include "vantrel/sys/wide-win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vantrel::sys::narrow(argv[i]));
  return vantrel::host::main(args);
}

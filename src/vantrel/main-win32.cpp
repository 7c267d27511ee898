// The program's entry on Windows: the arguments arrive as UTF-16 through wmain (a plain main
// would see them through the ANSI code page and lose every name outside it) and reach the
// driver as UTF-8.
#include <string>
#include <vector>

#include "vantrel/cli.h"
#include "vantrel/sys/wide-win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vantrel::sys::narrow(argv[i]));
  return vantrel::cli::main(args);
}

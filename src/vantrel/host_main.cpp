// The browser host's entry: hands the browser's arguments to the host and ends with its status.
#include <string>
#include <vector>

#include "vantrel/host/host.h"
#include "vantrel/sys/process.h"

int main(int argc, char** argv) {
  vantrel::sys::reset_child_signal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vantrel::host::main(args);
}

// The program's entry: hands the arguments to the driver and ends with its status.
#include <string>
#include <vector>

#include "vantrel/cli.h"
#include "vantrel/sys/process.h"

int main(int argc, char** argv) {
  vantrel::sys::reset_child_signal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vantrel::cli::main(args);
}

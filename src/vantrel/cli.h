// The command line: reads the options, gets the address (the argument, a "vantrel:" link, or
// Chrome's tab on macOS), runs it and reports, the one place where the command's failures
// reach the user.
#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

/// macOS: the address of Chrome's active tab, trimmed ("" when Chrome has no window).
/// Throws VantrelError S12 when it cannot be had, and on every other platform.
std::string chrome_active_url();

/// Runs the tool on `args` (without the program name) and returns the exit status:
/// 0 on success or after help, 1 after a reported failure, 2 on a usage error.
int main(const std::vector<std::string>& args);

}  // namespace vantrel::cli

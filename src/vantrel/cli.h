// The command line: reads the options, gets the address (the argument, a "vantrel:" link, or
// on macOS a browser's front tab), runs it and reports, the one place where the command's
// failures reach the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

/// What a run came to: the exit status and, after a failure, the line that says what went
/// wrong as standard error got it ("[S1] ...", or the usage error), for an entry point that
/// shows failures its own way.
struct Finish {
  int status = 0;       ///< 0 on success or after help, 1 after a failure, 2 on a usage error
  std::string failure;  ///< empty unless the run failed
};

/// Runs the tool on `args` (without the program name): prints the path, the note and the
/// help, shows the notification, writes the failure to standard error. Never throws.
Finish run_command(const std::vector<std::string>& args);

/// `run_command(args)`'s exit status.
int main(const std::vector<std::string>& args);

/// The title under which the link's entry shows a failure (message box, notification).
inline constexpr std::string_view LINK_ALERT_TITLE = "Vantrel";

/// Runs a "vantrel:" link as the desktop hands it over: every argument is positional text,
/// never an option (a leading "--" is dropped), so the run is that of `vantrel -- ARGS...`;
/// more than one argument is a usage error, none an S12 failure (no browser is asked for a
/// tab). Never throws.
Finish run_link(const std::vector<std::string>& args);

}  // namespace vantrel::cli

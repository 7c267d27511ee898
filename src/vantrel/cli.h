// The command-line driver: options, where the address comes from, the run, and the one place
// where failures reach the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

/// The program description shown in the help.
inline constexpr std::string_view DESCRIPTION =
    "Google Drive の URL から、同期済みローカルフォルダを開きます（無料・データはPC内のみ）。";

/// The values `--open` accepts.
inline constexpr std::string_view OPEN_CHOICES[] = {"files", "terminal", "both", "none"};

/// The parsed command line.
struct Options {
  std::optional<std::string> url;
  std::string open = "files";
  bool print_only = false;
  bool no_fallback_parent = false;
  bool no_notify = false;
  bool no_promo = false;
  bool quiet = false;
};

/// What parsing a command line gave: options, a request for help, or a usage error.
struct ParseOutcome {
  enum class Kind { options, help, usage_error };
  Kind kind = Kind::options;
  Options options;
  std::string error;  ///< one line, for a usage error
};

/// The option parser: long options shortened to any unambiguous prefix, `--open=v` and
/// `--open v`, options before or after the address. Parsing has no side effects.
class Parser {
 public:
  ParseOutcome parse(const std::vector<std::string>& args) const;
  std::string usage() const;  ///< the usage line
  std::string help() const;   ///< usage, description and the option table
};

/// The parser of the tool's options.
Parser build_parser();

/// The page address carried by a "vantrel:" link; any other text comes back trimmed.
std::string unwrap_protocol_url(std::optional<std::string_view> value);

/// macOS: the address of Chrome's active tab, trimmed ("" when Chrome has no window).
/// Throws VantrelError S12 when it cannot be had, and on every other platform.
std::string chrome_active_url();

/// Runs the tool on `args` (without the program name) and returns the exit status:
/// 0 on success or after help, 1 after a reported failure, 2 on a usage error.
int main(const std::vector<std::string>& args);

}  // namespace vantrel::cli

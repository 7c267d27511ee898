// The command line's options: one table from which getopt's table, the usage line and the
// help are made, and the parser that reads an argument list into `Options`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/run.h"

namespace vantrel::cli {

/// The name the usage line and the error lines give the program.
inline constexpr std::string_view PROGRAM_NAME = "vantrel";

/// The program description shown in the help.
inline constexpr std::string_view DESCRIPTION =
    "Google Drive の URL から、同期済みローカルフォルダを開きます（無料・データはPC内のみ）。";

/// The parsed command line.
struct Options {
  std::optional<std::string> url;
  run::OpenMode open = run::OpenMode::files;
  bool print_only = false;
  bool no_fallback_parent = false;
  bool no_notify = false;
  bool no_promo = false;
  bool quiet = false;
  bool verbose = false;  ///< `--verbose`, `-v`: each step on standard error
  /// `--web PATH…`: print each path's web address instead (the first given to `--web`, the
  /// rest as the other arguments); empty without `--web`
  std::vector<std::string> web;
  bool copy = false;    ///< `--copy`: the result on the clipboard as well
  bool paste = false;   ///< `--paste`: the address from the clipboard
  bool doctor = false;  ///< `--doctor`: report on the setup instead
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

}  // namespace vantrel::cli

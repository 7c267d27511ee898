// The command-line driver: options, where the address comes from, the run, and the one place
// where failures reach the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/resolve/result.h"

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
  std::optional<std::string> web;  ///< `--web PATH`: print PATH's web address instead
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

/// What one run asks for, from the command line or from a browser extension's request.
struct Request {
  std::optional<std::string> url;  ///< an address or a "vantrel:" link; none: Chrome's tab
  std::string open = "files";      ///< one of OPEN_CHOICES
  bool print_only = false;         ///< find the path, open nothing
  bool fallback_parent = true;     ///< an unsynced item may give its nearest synced parent
  bool show_promo = true;          ///< a new terminal prints the promo lines
  bool detach = false;             ///< start the openers' programs without waiting for them
};

/// What a run gave: the path found (and opened), or the failure to report.
struct Outcome {
  std::optional<resolve::ResolveResult> result;
  std::optional<errors::VantrelError> error;
};

/// Called with the path found, before anything is opened.
using OnResolved = std::function<void(const resolve::ResolveResult&)>;

/// The run from the address to the opened folder: unwraps a "vantrel:" link, asks Chrome for
/// its tab when there is no address, checks and parses the address, resolves it and opens
/// the result as `request.open` says (not when `print_only` or "none"). Writes nothing and
/// shows no notification; a VantrelError comes back in the outcome, any other exception
/// passes through.
Outcome open_request(const Request& request, const OnResolved& on_resolved = {});

/// Runs the tool on `args` (without the program name) and returns the exit status:
/// 0 on success or after help, 1 after a reported failure, 2 on a usage error.
int main(const std::vector<std::string>& args);

}  // namespace vantrel::cli

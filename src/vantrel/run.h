// One run from a web address to the opened folder, shared by the command line and the
// browser host: check and parse the address, resolve it, open the result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vantrel/errors.h"
#include "vantrel/resolve/result.h"

namespace vantrel::run {

/// What to open the folder found in.
enum class OpenMode { files, terminal, both, none };

/// The words that name the open modes where text comes in (options, the host's requests),
/// in the order they are listed to the user.
struct OpenModeWord {
  std::string_view word;
  OpenMode mode;
};
inline constexpr OpenModeWord OPEN_MODE_WORDS[] = {{"files", OpenMode::files},
                                                   {"terminal", OpenMode::terminal},
                                                   {"both", OpenMode::both},
                                                   {"none", OpenMode::none}};

/// The mode `word` names exactly; no value for any other text.
std::optional<OpenMode> open_mode_named(std::string_view word);

/// The words joined by `separator`, in order ("files,terminal,both,none" for ",").
std::string open_mode_list(std::string_view separator);

/// What one run asks for.
struct Request {
  std::string address;                ///< the page address, a "vantrel:" link already unwrapped
  OpenMode open = OpenMode::files;    ///< `none`: find the path, open nothing
  bool fallback_parent = true;        ///< an unsynced item may give its nearest synced parent
  bool show_promo = true;             ///< a new terminal prints the promo lines
  bool detach = false;                ///< start the openers' programs without waiting for them
};

/// What a run gave: the path found (and opened), or the failure to report.
struct Outcome {
  std::optional<resolve::ResolveResult> result;
  std::optional<errors::VantrelError> error;
};

/// Called with the path found, before anything is opened.
using OnResolved = std::function<void(const resolve::ResolveResult&)>;

/// Checks and parses the address (S1 when it is no Drive address or names nothing), resolves
/// it and opens the result as `request.open` says. Writes nothing and shows no notification;
/// a VantrelError comes back in the outcome, any other exception passes through.
Outcome open_address(const Request& request, const OnResolved& on_resolved = {});

}  // namespace vantrel::run

// "vantrel:" links: what a bookmarklet, the browser extension or any page hands the desktop,
// carrying the page address in the query key "url".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::urlparse {

/// The scheme every link begins with, letter case included.
inline constexpr std::string_view LINK_PREFIX = "vantrel:";

/// The page address carried by a "vantrel:" link; any other text comes back trimmed. A link
/// that cannot be split is left as it is (it is then no Drive address). Never fails.
std::string unwrap_protocol_url(std::optional<std::string_view> value);

/// Whether a text is all there is, or only the start of a longer one (a read cut at its cap).
enum class TextEnd { whole, cut };

/// The Drive or Docs address (http or https) or "vantrel:" link carrying one that `text`, such
/// as a copied chat line, holds. Each candidate begins at its scheme and ends before white
/// space, a control character, a character that is not ASCII, one of `<>"'`()[]{}|\^`, or the
/// scheme of the next candidate, without the punctuation `.,;:!?` that ends a sentence. Of the
/// candidates on a Drive host (as `parse_drive_url` takes it), the first that names an item or
/// My Drive on a host that is exactly one of DRIVE_HOSTS (port allowed; not a longer name, and
/// not one that is only user information before another host) wins; else the first that names
/// one on any Drive host; else the first on a Drive host at all, which names nothing. A
/// candidate that reaches the end of a `cut` text is never taken. No value when none is found.
/// Linear in the length of the text.
std::optional<std::string> find_drive_address(std::string_view text, TextEnd end = TextEnd::whole);

}  // namespace vantrel::urlparse

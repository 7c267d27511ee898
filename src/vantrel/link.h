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

/// The first Drive or Docs address (http or https, on a host of DRIVE_HOSTS) or "vantrel:"
/// link carrying one in `text`, such as a copied chat line: each begins at its scheme and
/// ends before white space, a control character, a character that is not ASCII, or one of
/// `<>"'`()[]{}|\^`, without the punctuation `.,;:!?` that ends a sentence. No value when
/// the text holds none.
std::optional<std::string> find_drive_address(std::string_view text);

}  // namespace vantrel::urlparse

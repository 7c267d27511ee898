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

}  // namespace vantrel::urlparse

// AppleScript texts read the way AppleScript reads them, for the tests of the scripts the tool
// hands to osascript.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::testing {

/// The string literal that starts at `pos` (a double quote), decoded: \" \\ \n \r and \t are
/// its escapes, a backslash before anything else does not compile. Gives the text it stands
/// for and the position after its closing quote; no value when it is no well-formed literal.
std::optional<std::pair<std::string, size_t>> read_applescript_literal(std::string_view script,
                                                                       size_t pos);

/// AppleScript's `quoted form of`: the text in single quotes, each single quote as '\''.
std::string applescript_quoted_form(std::string_view text);

/// The text a terminal script types: the value of its one `do script` or `write text`
/// command, whose expression joins with "&" string literals, names and `quoted form of` a
/// name, each name set earlier by a line `set NAME to "..."`. No value when the script has no
/// such command or more than one, or when anything else stands on the command's line.
std::optional<std::string> applescript_typed_text(std::string_view script);

}  // namespace vantrel::testing

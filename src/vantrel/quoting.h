// Quoting text for the interpreters the openers hand it to: AppleScript and POSIX shells.
// Pure text functions; nothing here fails.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::openers {

/// An AppleScript string literal reading back as `value`.
std::string applescript_string(std::string_view value);
/// The inside of an AppleScript string literal: each backslash and double quote preceded by
/// a backslash.
std::string applescript_escape(std::string_view value);
/// One POSIX shell word reading back as `value`.
std::string sh_quote(std::string_view value);
/// `text` with every `from` replaced by `to`.
std::string replace_all(std::string_view text, char from, std::string_view to);

}  // namespace vantrel::openers

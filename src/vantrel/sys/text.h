// Text helpers on UTF-8 byte strings. Input need not be valid UTF-8: invalid bytes pass
// through untouched unless a function says otherwise, and nothing here throws.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// True for the Unicode white-space characters a user would see as blank: ASCII blanks
/// and line breaks, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
/// U+205F, U+3000 and the ASCII separators U+001C..U+001F.
bool is_unicode_space(char32_t c);

/// `s` without the white space around it.
std::string_view trim(std::string_view s);

/// ASCII letters lowered; every other byte unchanged.
std::string ascii_lower(std::string_view s);

/// Percent escapes decoded as UTF-8: each maximal invalid sequence of decoded bytes becomes
/// one U+FFFD, a "%" without two hexadecimal digits stays as it is, and with `plus_as_space`
/// each "+" becomes a blank first.
std::string percent_decode(std::string_view s, bool plus_as_space);

/// Bytes decoded as UTF-8 with each maximal invalid sequence replaced by U+FFFD.
std::string utf8_sanitize(std::string_view bytes);

/// True when every byte of `s` is ASCII.
bool is_ascii(std::string_view s);

/// True when `s` is valid UTF-8 as a whole.
bool is_valid_utf8(std::string_view s);

/// Decodes one code point at `pos`, advancing it; returns no value (and advances one byte)
/// for an invalid sequence.
bool utf8_next(std::string_view s, size_t& pos, char32_t& out);

/// `s` with `map` applied to each code point; invalid bytes pass through untouched.
std::string map_code_points(std::string_view s, char32_t (*map)(char32_t));

/// `s` made inert for a terminal, which would act on some characters instead of showing
/// them: each C0 control other than tab, DEL and each byte of an invalid UTF-8 sequence as
/// "\xNN"; each C1 control (U+0080..U+009F) and each bidirectional embedding, override or
/// isolate (U+202A..U+202E, U+2066..U+2069) as "\uNNNN". Everything else, the backslash
/// included, is kept, so ordinary text and Windows paths read as they are.
std::string terminal_inert(std::string_view s);

/// Appends the UTF-8 form of `c`.
void utf8_append(std::string& out, char32_t c);

/// The UTF-16 little-endian bytes of UTF-8 text, each maximal invalid sequence as U+FFFD (as
/// `utf8_sanitize`), code points above U+FFFF as surrogate pairs; no byte-order mark.
std::string utf16le_bytes(std::string_view utf8);

}  // namespace vantrel::sys

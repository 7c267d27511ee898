#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::sys {

namespace {

/// `s` mapped by utf8proc; no value when it is not valid UTF-8.
std::optional<std::string> _try_map(std::string_view s, int options) {
  if (is_ascii(s)) return std::string(s);
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t len = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()),
      &out, static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (len < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
}

std::string _map(std::string_view s, int options) {
  return _try_map(s, options).value_or(std::string(s));
}

// U+11A7 HANGUL JONGSEONG FILLER, in UTF-8.
constexpr std::string_view kJongseongFiller = "\xE1\x86\xA7";

}  // namespace

// utf8proc 2.8 (Debian 12's) composes an LV syllable with a following U+11A7 as if that were a
// trailing consonant, and so deletes it; the trailing consonants start at U+11A8. U+11A7 is a
// starter that composes with nothing before it, so composing the text in pieces that each
// begin at a U+11A7 and joining them gives the correct NFC. Drop this once the library
// carries upstream's fix.
std::string to_nfc(std::string_view s) {
  size_t cut = s.find(kJongseongFiller, 1);
  if (cut == std::string_view::npos) return _map(s, UTF8PROC_COMPOSE);
  std::string out;
  size_t start = 0;
  for (;;) {
    const std::optional<std::string> piece =
        _try_map(s.substr(start, cut - start), UTF8PROC_COMPOSE);
    if (!piece) return std::string(s);  // invalid anywhere: the whole text stays as it is
    out += *piece;
    if (cut == std::string_view::npos) return out;
    start = cut;
    cut = s.find(kJongseongFiller, start + 1);
  }
}

std::string to_nfd(std::string_view s) { return _map(s, UTF8PROC_DECOMPOSE); }

bool is_nfd(std::string_view s) {
  constexpr char32_t kHangulFirst = 0xAC00;  // syllables decompose by rule, not by table
  constexpr char32_t kHangulLast = 0xD7A3;
  size_t pos = 0;
  char32_t cp = 0;
  utf8proc_propval_t previous_class = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {  // ASCII: no mapping, class 0
      ++pos;
      previous_class = 0;
      continue;
    }
    if (!utf8_next(s, pos, cp)) return to_nfd(s) == s;
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
    if (property->decomp_seqindex != UINT16_MAX && property->decomp_type == 0) return false;
    if (cp >= kHangulFirst && cp <= kHangulLast) return false;
    const utf8proc_propval_t combining_class = property->combining_class;
    if (combining_class != 0 && previous_class > combining_class) return false;  // reordered
    previous_class = combining_class;
  }
  return true;
}

std::string to_upper_simple(std::string_view s) {
  return map_code_points(s, [](char32_t cp) {
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
  });
}

}  // namespace vantrel::sys

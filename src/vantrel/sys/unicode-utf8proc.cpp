#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::sys {

namespace {

bool _is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string _map(std::string_view s, int options) {
  if (_is_ascii(s)) return std::string(s);
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t len =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                   static_cast<utf8proc_ssize_t>(s.size()), &out,
                   static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (len < 0) return std::string(s);
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
}

}  // namespace

std::string to_nfc(std::string_view s) { return _map(s, UTF8PROC_COMPOSE); }

std::string to_nfd(std::string_view s) { return _map(s, UTF8PROC_DECOMPOSE); }

std::string to_upper_simple(std::string_view s) {
  return map_code_points(s, [](char32_t cp) {
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
  });
}

}  // namespace vantrel::sys

#include <windows.h>

#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

std::string _normalize(std::string_view s, NORM_FORM form) {
  if (is_ascii(s) || !is_valid_utf8(s)) return std::string(s);
  const std::wstring in = widen(s);
  const int in_size = static_cast<int>(in.size());
  int capacity = ::NormalizeString(form, in.data(), in_size, nullptr, 0);
  // The first answer is an estimate: grow while the system asks for more room.
  for (int attempt = 0; attempt < 8 && capacity > 0; ++attempt) {
    std::wstring out(static_cast<size_t>(capacity), L'\0');
    const int n = ::NormalizeString(form, in.data(), in_size, out.data(), capacity);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      return narrow(out);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    capacity = -n;
  }
  return std::string(s);
}

char32_t _upper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  if (c > 0xFFFF) return c;  // no case mapping outside the BMP is applied by Windows names
  wchar_t unit = static_cast<wchar_t>(c);
  ::CharUpperBuffW(&unit, 1);
  return static_cast<char32_t>(unit);
}

}  // namespace

std::string to_nfc(std::string_view s) { return _normalize(s, NormalizationC); }

std::string to_nfd(std::string_view s) { return _normalize(s, NormalizationD); }

bool is_nfd(std::string_view s) { return to_nfd(s) == s; }

std::string to_upper_simple(std::string_view s) { return map_code_points(s, _upper); }

}  // namespace vantrel::sys

#include "vantrel/sys/text.h"

namespace vantrel::sys {

bool is_unicode_space(char32_t c) {
  switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Length of the longest valid prefix of a UTF-8 sequence at `pos` (the "maximal subpart"
// of Unicode's replacement practice), and whether that prefix is a complete character.
size_t _utf8_valid_prefix(std::string_view s, size_t pos, bool& complete, char32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(pos);
  complete = false;
  if (lead < 0x80) {
    complete = true;
    cp = lead;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return i;
    const unsigned char c = b(pos + i);
    if (c < lo || c > hi) return i;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
  }
  complete = true;
  return i;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

int _hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view s) {
  size_t pos = 0;
  char32_t c;
  while (pos < s.size()) {
    if (!utf8_next(s, pos, c)) return false;
  }
  return true;
}

bool utf8_next(std::string_view s, size_t& pos, char32_t& out) {
  bool complete = false;
  const size_t len = _utf8_valid_prefix(s, pos, complete, out);
  if (!complete) {
    pos += len == 0 ? 1 : len;
    return false;
  }
  pos += len;
  return true;
}

void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf16le_bytes(std::string_view utf8) {
  const std::string text = utf8_sanitize(utf8);
  std::string out;
  out.reserve(text.size() * 2);
  const auto unit = [&](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    if (!utf8_next(text, pos, cp)) continue;  // none after utf8_sanitize
    if (cp < 0x10000) {
      unit(cp);
    } else {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

namespace {

void _append_escape(std::string& out, char prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

bool _acts_on_terminal(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string terminal_inert(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
        _append_escape(out, 'x', byte, 2);
      } else {
        out += static_cast<char>(byte);
      }
      ++pos;
      continue;
    }
    const size_t start = pos;
    char32_t c = 0;
    if (!utf8_next(s, pos, c)) {
      for (size_t i = start; i < pos; ++i) {
        _append_escape(out, 'x', static_cast<unsigned char>(s[i]), 2);
      }
    } else if (_acts_on_terminal(c)) {
      _append_escape(out, 'u', static_cast<unsigned>(c), 4);
    } else {
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

std::string map_code_points(std::string_view s, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    char32_t cp;
    if (utf8_next(s, pos, cp)) {
      utf8_append(out, map(cp));
    } else {
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

std::string utf8_sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos;
    char32_t cp;
    if (utf8_next(bytes, pos, cp)) {
      out.append(bytes.substr(start, pos - start));
    } else {
      out.append(kReplacement);
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t next = begin;
    char32_t cp;
    if (!utf8_next(s, next, cp) || !is_unicode_space(cp)) break;
    begin = next;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    size_t next = start;
    char32_t cp;
    if (!utf8_next(s, next, cp) || next != end || !is_unicode_space(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string percent_decode(std::string_view s, bool plus_as_space) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && _hex(s[i + 1]) >= 0 && _hex(s[i + 2]) >= 0) {
      // A run of escapes is decoded as one byte string, then as UTF-8.
      std::string bytes;
      while (i + 2 < s.size() && s[i] == '%' && _hex(s[i + 1]) >= 0 && _hex(s[i + 2]) >= 0) {
        bytes += static_cast<char>(_hex(s[i + 1]) * 16 + _hex(s[i + 2]));
        i += 3;
      }
      out += utf8_sanitize(bytes);
      continue;
    }
    out += (plus_as_space && s[i] == '+') ? ' ' : s[i];
    ++i;
  }
  return out;
}

}  // namespace vantrel::sys

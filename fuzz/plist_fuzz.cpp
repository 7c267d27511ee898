// parse_plist on any bytes: no crash; a value only from a binary list or from valid UTF-8, with
// valid UTF-8 strings and keys and no deeper nesting than MAX_DEPTH; and any value read, written
// back as XML, reads back the same (so both forms agree on every value XML can hold).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "vantrel/plist.h"
#include "vantrel/sys/text.h"

namespace {

using vantrel::plist::PlistValue;
using Kind = PlistValue::Kind;

// `depth`: the arrays and dictionaries around the value.
bool valid_text(const PlistValue& value, size_t depth) {
  if (value.kind == Kind::array || value.kind == Kind::dict) ++depth;
  if (depth > vantrel::plist::MAX_DEPTH) return false;
  if (value.kind == Kind::string && !vantrel::sys::is_valid_utf8(value.text)) return false;
  for (const PlistValue& item : value.items) {
    if (!valid_text(item, depth)) return false;
  }
  for (const auto& [key, member] : value.members) {
    if (!vantrel::sys::is_valid_utf8(key) || !valid_text(member, depth)) return false;
  }
  return true;
}

// Text as XML character data; false when it holds a character XML cannot carry.
bool write_text(std::string_view text, std::string& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t c;
    if (!vantrel::sys::utf8_next(text, pos, c)) return false;
    const bool xml_char = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                          (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
    if (!xml_char) return false;
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\r') {
      out += "&#13;";
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return true;
}

void write_base64(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
}

// Seconds since 2001-01-01 as XML's date, for whole seconds in the years 0 to 9999.
bool write_date(double seconds, std::string& out) {
  if (!(seconds >= -63113904000.0 && seconds <= 252423993599.0) || seconds != std::floor(seconds)) {
    return false;
  }
  const auto total = static_cast<std::int64_t>(seconds) + 978307200;  // since 1970
  std::int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
  const std::int64_t rest = total - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  out += buffer;
  return true;
}

// The value as an XML element; false when XML cannot hold it (NaN, a date outside whole seconds
// of four-digit years, a character XML does not allow).
bool write_xml(const PlistValue& value, std::string& out) {
  char buffer[40];
  switch (value.kind) {
    case Kind::boolean:
      out += value.boolean ? "<true/>" : "<false/>";
      return true;
    case Kind::integer:
      std::snprintf(buffer, sizeof buffer, "<integer>%lld</integer>",
                    static_cast<long long>(value.integer));
      out += buffer;
      return true;
    case Kind::real:
      if (std::isnan(value.real)) return false;
      if (std::isinf(value.real)) {
        out += value.real > 0 ? "<real>inf</real>" : "<real>-inf</real>";
      } else {
        std::snprintf(buffer, sizeof buffer, "<real>%.17g</real>", value.real);
        out += buffer;
      }
      return true;
    case Kind::date:
      out += "<date>";
      if (!write_date(value.real, out)) return false;
      out += "</date>";
      return true;
    case Kind::string:
      out += "<string>";
      if (!write_text(value.text, out)) return false;
      out += "</string>";
      return true;
    case Kind::data:
      out += "<data>";
      write_base64(value.text, out);
      out += "</data>";
      return true;
    case Kind::array:
      out += "<array>";
      for (const PlistValue& item : value.items) {
        if (!write_xml(item, out)) return false;
      }
      out += "</array>";
      return true;
    case Kind::dict:
      out += "<dict>";
      for (const auto& [key, member] : value.members) {
        out += "<key>";
        if (!write_text(key, out)) return false;
        out += "</key>";
        if (!write_xml(member, out)) return false;
      }
      out += "</dict>";
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<PlistValue> value = vantrel::plist::parse_plist(input);
  if (!value) return 0;
  FUZZ_CHECK(input.starts_with("bplist00") || vantrel::sys::is_valid_utf8(input), input);
  FUZZ_CHECK(valid_text(*value, 0), input);

  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
  if (!write_xml(*value, xml)) return 0;
  xml += "</plist>\n";
  const std::optional<PlistValue> back = vantrel::plist::parse_plist(xml);
  FUZZ_CHECK(back.has_value() && *back == *value, input);
  return 0;
}

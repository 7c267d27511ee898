#include "vantrel/plist.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vantrel/sys/text.h"

namespace vantrel::plist {

namespace {

using Kind = PlistValue::Kind;

// ---- Binary ("bplist00") -------------------------------------------------------------------
//
// The file: the 8-byte magic, the objects, the offset table (one offset per object), and a
// 32-byte trailer: 6 unused bytes, the size of an offset, the size of an object reference, the
// number of objects, the top object's number and the offset table's place (big-endian, 8 bytes
// each). Each object starts with a marker byte: its type in the high nibble, a size or count in
// the low one (15: the count follows as an integer object).

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr size_t kTrailerSize = 32;

// Shared scalars (a key used by many dictionaries) are copied wherever they are referenced, as
// are containers referenced more than once: the values a list expands to, in bytes of text and
// one per value, may be at most this many times the list's own size, so that a small list of
// many references to one large object is refused instead of filling the memory.
constexpr size_t kExpansion = 16;

std::uint64_t _big_endian(std::string_view bytes, size_t pos, size_t size) {
  std::uint64_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[pos + i]);
  return value;
}

bool _valid_int_size(std::uint64_t size) {
  return size == 1 || size == 2 || size == 4 || size == 8;
}

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<PlistValue> document() {
    if (bytes_.size() < kBinaryMagic.size() + kTrailerSize) return std::nullopt;
    const size_t trailer = bytes_.size() - kTrailerSize;
    offset_size_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    ref_size_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    const std::uint64_t count = _big_endian(bytes_, trailer + 8, 8);
    const std::uint64_t top = _big_endian(bytes_, trailer + 16, 8);
    const std::uint64_t table = _big_endian(bytes_, trailer + 24, 8);
    if (!_valid_int_size(offset_size_) || !_valid_int_size(ref_size_)) return std::nullopt;
    // The offset table lies between the objects and the trailer, and holds every offset.
    if (count == 0 || top >= count || table < kBinaryMagic.size() + 1 || table > trailer) {
      return std::nullopt;
    }
    if (count > (trailer - table) / offset_size_) return std::nullopt;
    // A reference must be able to name every object.
    if (ref_size_ < 8 && count > (std::uint64_t{1} << (8 * ref_size_))) return std::nullopt;
    count_ = static_cast<size_t>(count);
    table_ = static_cast<size_t>(table);
    budget_ = bytes_.size() * kExpansion;
    open_.assign(count_, false);
    PlistValue value;
    if (!read_object(static_cast<size_t>(top), value, 0)) return std::nullopt;
    return value;
  }

 private:
  // The start of object `index`, within the objects' area.
  std::optional<size_t> offset_of(size_t index) const {
    const std::uint64_t offset = _big_endian(bytes_, table_ + index * offset_size_, offset_size_);
    if (offset < kBinaryMagic.size() || offset >= table_) return std::nullopt;
    return static_cast<size_t>(offset);
  }

  // Takes `bytes` from the expansion budget; false once it is spent.
  bool spend(size_t bytes) {
    if (bytes + 1 > budget_) return false;
    budget_ -= bytes + 1;
    return true;
  }

  // `units` units of `unit` bytes at `pos`: false when they would reach past the objects.
  bool fits(size_t pos, std::uint64_t units, size_t unit) const {
    return pos <= table_ && units <= (table_ - pos) / unit;
  }

  // An integer object at `pos` of 1, 2, 4 or 8 bytes (the first three unsigned, the last
  // signed, as the system writes them); `pos` moves past it.
  bool read_int(size_t& pos, std::int64_t& out) const {
    if (pos >= table_) return false;
    const auto marker = static_cast<unsigned char>(bytes_[pos]);
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return false;
    const size_t size = size_t{1} << (marker & 0xF);
    if (!fits(pos + 1, size, 1)) return false;
    out = static_cast<std::int64_t>(_big_endian(bytes_, pos + 1, size));
    pos += 1 + size;
    return true;
  }

  // The count in a marker's low nibble, or the integer after it; `pos` moves to the content.
  bool read_count(size_t& pos, unsigned nibble, std::uint64_t& out) const {
    ++pos;
    if (nibble != 0xF) {
      out = nibble;
      return true;
    }
    std::int64_t count;
    if (!read_int(pos, count) || count < 0) return false;
    out = static_cast<std::uint64_t>(count);
    return true;
  }

  bool read_ref(size_t pos, size_t& out) const {
    const std::uint64_t ref = _big_endian(bytes_, pos, ref_size_);
    if (ref >= count_) return false;
    out = static_cast<size_t>(ref);
    return true;
  }

  bool read_object(size_t index, PlistValue& value, size_t depth) {
    const std::optional<size_t> start = offset_of(index);
    if (!start) return false;
    size_t pos = *start;
    const auto marker = static_cast<unsigned char>(bytes_[pos]);
    const unsigned nibble = marker & 0xF;
    switch (marker >> 4) {
      case 0x0:
        // false and true; null and fill have no place in a property list.
        if (nibble != 0x8 && nibble != 0x9) return false;
        value.kind = Kind::boolean;
        value.boolean = nibble == 0x9;
        return spend(0);
      case 0x1:
        value.kind = Kind::integer;
        return read_int(pos, value.integer) && spend(0);
      case 0x2: {
        if (nibble != 2 && nibble != 3) return false;
        const size_t size = size_t{1} << nibble;
        if (!fits(pos + 1, size, 1)) return false;
        const std::uint64_t raw = _big_endian(bytes_, pos + 1, size);
        value.kind = Kind::real;
        value.real = size == 4 ? std::bit_cast<float>(static_cast<std::uint32_t>(raw))
                               : std::bit_cast<double>(raw);
        return spend(0);
      }
      case 0x3:
        if (nibble != 3 || !fits(pos + 1, 8, 1)) return false;
        value.kind = Kind::date;
        value.real = std::bit_cast<double>(_big_endian(bytes_, pos + 1, 8));
        return spend(0);
      case 0x4:
      case 0x5:
      case 0x6:
        return read_text(marker >> 4, nibble, pos, value);
      case 0xA:
      case 0xD:
        return read_container(marker >> 4 == 0xD, index, nibble, pos, value, depth + 1);
      default:
        // UIDs (keyed archives), sets and the unassigned markers.
        return false;
    }
  }

  // Data (0x4), an ASCII string (0x5) or a UTF-16BE one (0x6).
  bool read_text(unsigned type, unsigned nibble, size_t pos, PlistValue& value) {
    std::uint64_t count;
    if (!read_count(pos, nibble, count)) return false;
    const size_t unit = type == 0x6 ? 2 : 1;
    if (!fits(pos, count, unit)) return false;
    const auto n = static_cast<size_t>(count);
    if (!spend(n * unit)) return false;
    const std::string_view raw = bytes_.substr(pos, n * unit);
    if (type == 0x4) {
      value.kind = Kind::data;
      value.text.assign(raw);
      return true;
    }
    value.kind = Kind::string;
    if (type == 0x5) {
      for (char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
      }
      value.text.assign(raw);
      return true;
    }
    for (size_t i = 0; i < n; ++i) {
      auto unit_at = [&](size_t k) { return static_cast<char32_t>(_big_endian(raw, 2 * k, 2)); };
      char32_t c = unit_at(i);
      if (c >= 0xDC00 && c <= 0xDFFF) return false;
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 >= n) return false;
        const char32_t low = unit_at(++i);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      }
      sys::utf8_append(value.text, c);
    }
    return true;
  }

  // An array (its references) or a dictionary (its keys' references, then its values').
  bool read_container(bool dict, size_t index, unsigned nibble, size_t pos, PlistValue& value,
                      size_t depth) {
    if (depth > MAX_DEPTH || open_[index]) return false;
    std::uint64_t count;
    if (!read_count(pos, nibble, count)) return false;
    if (!fits(pos, count, dict ? 2 * ref_size_ : ref_size_)) return false;
    const auto n = static_cast<size_t>(count);
    if (!spend(0)) return false;
    open_[index] = true;  // on the path from the top: a reference back to it is a cycle
    value.kind = dict ? Kind::dict : Kind::array;
    for (size_t i = 0; i < n; ++i) {
      size_t ref;
      PlistValue item;
      if (!read_ref(pos + (dict ? n + i : i) * ref_size_, ref) || !read_object(ref, item, depth)) {
        return false;
      }
      if (!dict) {
        value.items.push_back(std::move(item));
        continue;
      }
      size_t key_ref;
      PlistValue key;
      if (!read_ref(pos + i * ref_size_, key_ref) || !read_object(key_ref, key, depth) ||
          key.kind != Kind::string) {
        return false;
      }
      if (!value.members.emplace(std::move(key.text), std::move(item)).second) return false;
    }
    open_[index] = false;
    return true;
  }

  std::string_view bytes_;
  size_t offset_size_ = 0;
  size_t ref_size_ = 0;
  size_t count_ = 0;
  size_t table_ = 0;
  size_t budget_ = 0;
  std::vector<bool> open_;
};

// ---- XML -----------------------------------------------------------------------------------
//
// The document: an optional XML declaration, comments, processing instructions and one
// DOCTYPE (skipped; an internal subset is refused, so no entity is ever defined), then one
// <plist> element holding one value. Inside, white space and comments may stand between
// elements; character data is allowed only in <key>, <string>, <integer>, <real>, <date> and
// <data>, with the five predefined entities, character references and CDATA sections.

bool _is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool _is_name_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

// The characters XML allows in a document.
bool _is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int _base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 with white space anywhere and "=" padding to a whole group (an unpadded last
// group is accepted too, as the system's reader does).
bool _decode_base64(std::string_view text, std::string& out) {
  std::uint32_t group = 0;
  int digits = 0;
  int padding = 0;
  for (char c : text) {
    if (_is_space(c)) continue;
    if (c == '=') {
      if (digits < 2) return false;
      ++padding;
      if (digits + padding > 4) return false;
      continue;
    }
    const int digit = _base64_digit(c);
    if (digit < 0 || padding > 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(digit);
    if (++digits == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      digits = 0;
    }
  }
  if (padding > 0 && digits + padding != 4) return false;
  if (digits == 1) return false;
  if (digits >= 2) {
    group <<= 6 * (4 - digits);
    out += static_cast<char>(group >> 16);
    if (digits == 3) out += static_cast<char>(group >> 8);
  }
  return true;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t _days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SSZ", the form the system writes, as seconds since 2001-01-01 UTC.
bool _parse_date(std::string_view text, double& out) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kShape[i]) return false;
  }
  auto number = [&](size_t pos, size_t size) {
    unsigned value = 0;
    for (size_t i = 0; i < size; ++i)
      value = value * 10 + static_cast<unsigned>(text[pos + i] - '0');
    return value;
  };
  const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  constexpr std::int64_t kDays1970To2001 = 11323;
  const std::int64_t days = _days_from_civil(year, month, day) - kDays1970To2001;
  out = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
  return true;
}

// A decimal integer with an optional sign, or a hexadecimal one after "0x", within 64 bits.
bool _parse_integer(std::string_view text, std::int64_t& out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  std::uint64_t magnitude;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (magnitude > kMax + (negative ? 1 : 0)) return false;
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// A decimal number ("1", "-0.5", "2.5e-3", ".5") or "nan", "inf", "+inf", "-inf".
bool _parse_real(std::string_view text, double& out) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  const std::string lower = sys::ascii_lower(rest);
  if (lower == "nan" && rest.size() == text.size()) {
    out = std::nan("");
    return true;
  }
  if (lower == "inf" || lower == "infinity") {
    out = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  size_t pos = 0;
  auto digits = [&] {
    const size_t start = pos;
    while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9') ++pos;
    return pos - start;
  };
  size_t mantissa = digits();
  if (pos < rest.size() && rest[pos] == '.') {
    ++pos;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (pos < rest.size() && (rest[pos] == 'e' || rest[pos] == 'E')) {
    ++pos;
    if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) ++pos;
    if (digits() == 0) return false;
  }
  if (pos != rest.size()) return false;
  // The text is plain decimal now, which strtod reads alike in the "C" locale the program
  // keeps (it never calls setlocale).
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::optional<PlistValue> document() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (text_.substr(pos_).starts_with("<?xml") && !declaration()) return std::nullopt;
    bool doctype = false;
    for (;;) {
      if (!misc()) return std::nullopt;
      if (!starts("<!DOCTYPE")) break;
      if (doctype || !skip_doctype()) return std::nullopt;
      doctype = true;
    }
    Tag plist;
    if (!read_tag(plist) || plist.name != "plist" || plist.closing || plist.empty) {
      return std::nullopt;
    }
    PlistValue value;
    Tag tag;
    if (!misc() || !read_tag(tag) || !read_value(tag, value, 0)) return std::nullopt;
    Tag end;
    if (!misc() || !read_tag(end) || !end.closing || end.name != "plist") return std::nullopt;
    if (!misc() || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  struct Tag {
    std::string_view name;
    bool closing = false;  ///< </name>
    bool empty = false;    ///< <name/>
  };

  bool at_end() const { return pos_ >= text_.size(); }
  bool starts(std::string_view word) const { return text_.substr(pos_).starts_with(word); }

  void skip_space() {
    while (!at_end() && _is_space(text_[pos_])) ++pos_;
  }

  // Moves past the next `end`; false when there is none.
  bool skip_past(std::string_view end) {
    const size_t found = text_.find(end, pos_);
    if (found == std::string_view::npos) return false;
    pos_ = found + end.size();
    return true;
  }

  // "<?xml version=... encoding=...?>": an encoding, when named, must be UTF-8.
  bool declaration() {
    const size_t start = pos_;
    if (!skip_past("?>")) return false;
    const std::string lower = sys::ascii_lower(text_.substr(start, pos_ - start));
    const size_t encoding = lower.find("encoding");
    if (encoding == std::string::npos) return true;
    const size_t quote = lower.find_first_of("\"'", encoding);
    return quote != std::string::npos && lower.compare(quote + 1, 5, "utf-8") == 0 &&
           quote + 6 < lower.size() && lower[quote + 6] == lower[quote];
  }

  // White space, comments and processing instructions.
  bool misc() {
    for (;;) {
      skip_space();
      if (starts("<!--")) {
        if (!skip_comment()) return false;
      } else if (starts("<?")) {
        if (!skip_past("?>")) return false;
      } else {
        return true;
      }
    }
  }

  bool skip_comment() {
    pos_ += 4;
    const size_t end = text_.find("--", pos_);
    if (end == std::string_view::npos || text_.substr(end, 3) != "-->") return false;
    pos_ = end + 3;
    return true;
  }

  // <!DOCTYPE name PUBLIC "..." "...">, quoted parts skipped whole; no internal subset.
  bool skip_doctype() {
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '>') return true;
      if (c == '[') return false;
      if (c == '"' || c == '\'') {
        const size_t close = text_.find(c, pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
      }
    }
    return false;
  }

  // A start, end or empty-element tag; attributes are read and ignored.
  bool read_tag(Tag& tag) {
    if (!starts("<")) return false;
    ++pos_;
    tag = Tag{};
    if (starts("/")) {
      tag.closing = true;
      ++pos_;
    }
    const size_t start = pos_;
    while (!at_end() && _is_name_char(text_[pos_])) ++pos_;
    tag.name = text_.substr(start, pos_ - start);
    if (tag.name.empty()) return false;
    for (;;) {
      const size_t before = pos_;
      skip_space();
      if (at_end()) return false;
      if (text_[pos_] == '>') {
        ++pos_;
        return true;
      }
      if (starts("/>") && !tag.closing) {
        pos_ += 2;
        tag.empty = true;
        return true;
      }
      if (tag.closing || pos_ == before || !skip_attribute()) return false;
    }
  }

  bool skip_attribute() {
    const size_t start = pos_;
    while (!at_end() && _is_name_char(text_[pos_])) ++pos_;
    if (pos_ == start) return false;
    skip_space();
    if (!starts("=")) return false;
    ++pos_;
    skip_space();
    if (at_end() || (text_[pos_] != '"' && text_[pos_] != '\'')) return false;
    const char quote = text_[pos_++];
    const size_t close = text_.find(quote, pos_);
    if (close == std::string_view::npos) return false;
    if (text_.substr(pos_, close - pos_).find('<') != std::string_view::npos) return false;
    pos_ = close + 1;
    return true;
  }

  // The character data up to the element's end tag `</name>`: entities and character
  // references replaced, CDATA sections taken as they are, comments left out, line ends
  // made "\n" as XML reads them.
  bool read_text(const Tag& tag, std::string& out) {
    if (tag.empty) return true;
    for (;;) {
      if (at_end()) return false;
      const char c = text_[pos_];
      if (c == '<') {
        if (starts("<!--")) {
          if (!skip_comment()) return false;
          continue;
        }
        if (starts("<![CDATA[")) {
          const size_t start = pos_ + 9;
          pos_ = start;
          if (!skip_past("]]>")) return false;
          append_chars(text_.substr(start, pos_ - 3 - start), out);
          continue;
        }
        Tag end;
        return read_tag(end) && end.closing && end.name == tag.name;
      }
      if (c == '&') {
        if (!read_reference(out)) return false;
        continue;
      }
      const size_t next = text_.find_first_of("<&", pos_);
      const size_t stop = next == std::string_view::npos ? text_.size() : next;
      const std::string_view run = text_.substr(pos_, stop - pos_);
      if (run.find("]]>") != std::string_view::npos) return false;
      append_chars(run, out);
      pos_ = stop;
    }
  }

  // Character data as it is, but for line ends; every character checked against XML's set.
  void append_chars(std::string_view run, std::string& out) {
    for (size_t i = 0; i < run.size(); ++i) {
      if (run[i] == '\r') {
        out += '\n';
        if (i + 1 < run.size() && run[i + 1] == '\n') ++i;
        continue;
      }
      if (static_cast<unsigned char>(run[i]) < 0x20 && run[i] != '\t' && run[i] != '\n') {
        bad_char_ = true;
      }
      out += run[i];
    }
  }

  bool read_reference(std::string& out) {
    const size_t end = text_.find(';', pos_);
    if (end == std::string_view::npos || end - pos_ > 12) return false;
    const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kEntities) {
      if (name == entity) {
        out += c;
        return true;
      }
    }
    if (!name.starts_with('#')) return false;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits.starts_with('x')) {
      base = 16;
      digits.remove_prefix(1);
    }
    std::uint32_t code = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
    if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size() ||
        !_is_xml_char(code)) {
      return false;
    }
    sys::utf8_append(out, code);
    return true;
  }

  // The value element that `tag` opens.
  bool read_value(const Tag& tag, PlistValue& value, size_t depth) {
    if (tag.closing) return false;
    const std::string_view name = tag.name;
    if (name == "dict" || name == "array") return read_container(tag, value, depth + 1);
    if (name == "true" || name == "false") {
      value.kind = Kind::boolean;
      value.boolean = name == "true";
      std::string text;
      return read_text(tag, text) && text.empty();
    }
    std::string text;
    if (!read_text(tag, text) || bad_char_) return false;
    if (name == "string") {
      value.kind = Kind::string;
      value.text = std::move(text);
      return true;
    }
    if (name == "data") {
      value.kind = Kind::data;
      return _decode_base64(text, value.text);
    }
    const std::string_view trimmed = _trim_xml_space(text);
    if (name == "integer") {
      value.kind = Kind::integer;
      return _parse_integer(trimmed, value.integer);
    }
    if (name == "real") {
      value.kind = Kind::real;
      return _parse_real(trimmed, value.real);
    }
    if (name == "date") {
      value.kind = Kind::date;
      return _parse_date(trimmed, value.real);
    }
    return false;
  }

  static std::string_view _trim_xml_space(std::string_view s) {
    while (!s.empty() && _is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && _is_space(s.back())) s.remove_suffix(1);
    return s;
  }

  bool read_container(const Tag& tag, PlistValue& value, size_t depth) {
    if (depth > MAX_DEPTH) return false;
    const bool dict = tag.name == "dict";
    value.kind = dict ? Kind::dict : Kind::array;
    if (tag.empty) return true;
    for (;;) {
      Tag next;
      if (!misc() || !read_tag(next)) return false;
      if (next.closing) return next.name == tag.name;
      if (!dict) {
        PlistValue item;
        if (!read_value(next, item, depth)) return false;
        value.items.push_back(std::move(item));
        continue;
      }
      std::string key;
      if (next.name != "key" || !read_text(next, key) || bad_char_) return false;
      Tag member_tag;
      PlistValue member;
      if (!misc() || !read_tag(member_tag) || !read_value(member_tag, member, depth)) return false;
      if (!value.members.emplace(std::move(key), std::move(member)).second) return false;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool bad_char_ = false;  ///< a control character XML does not allow was met in text
};

}  // namespace

std::optional<PlistValue> parse_plist(std::string_view bytes) {
  if (bytes.starts_with(kBinaryMagic)) return BinaryReader(bytes).document();
  if (!sys::is_valid_utf8(bytes)) return std::nullopt;
  return XmlReader(bytes).document();
}

}  // namespace vantrel::plist

// A small, strict reader of property lists, in both forms the system writes: binary
// ("bplist00") and XML. Bounded nesting, valid UTF-8 strings only, no repeated keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::plist {

/// The deepest nesting of arrays and dictionaries the reader accepts.
inline constexpr size_t MAX_DEPTH = 64;

/// A property-list value as the reader gives it.
struct PlistValue {
  enum class Kind { boolean, integer, real, string, data, date, array, dict };
  Kind kind = Kind::boolean;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;   ///< a real's value, or a date's seconds since 2001-01-01 UTC
  std::string text;  ///< a string's value (UTF-8), or data's bytes
  std::vector<PlistValue> items;
  std::map<std::string, PlistValue> members;

  bool operator==(const PlistValue&) const = default;
};

/// The property list that `bytes` holds, binary or XML; no value when it is neither, is
/// malformed, nests deeper than MAX_DEPTH, a dictionary repeats a key, a binary list's object
/// holds itself, or its shared objects, copied where they are used, would come to more than
/// 16 times its size. Work and memory grow in proportion to the size of `bytes`.
std::optional<PlistValue> parse_plist(std::string_view bytes);

}  // namespace vantrel::plist

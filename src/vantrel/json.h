// A small, strict JSON reader (RFC 8259, valid UTF-8 only, bounded nesting, no repeated keys)
// and the writing of JSON string literals.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::json {

/// The deepest nesting of arrays and objects the reader accepts.
inline constexpr size_t MAX_DEPTH = 64;

/// A JSON value as the reader gives it. Numbers keep their text.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  ///< a string's value (UTF-8), or a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
};

/// The one JSON value that `text` holds, white space around it allowed; no value when the
/// text is not valid UTF-8, not JSON, nests deeper than MAX_DEPTH, or an object repeats a key.
std::optional<JsonValue> parse_json(std::string_view text);

/// A JSON string literal for `text`; invalid UTF-8 in it is written as U+FFFD.
std::string json_string(std::string_view text);

}  // namespace vantrel::json

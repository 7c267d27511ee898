#include "vantrel/json.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::json {
namespace {

// What goes into an answer is any path the file system holds: it must come out as one valid
// JSON string that reads back as the path (invalid bytes as U+FFFD).
TEST(Json, WritesAnyTextAsAValidJsonString) {
  struct Case {
    std::string text;
    std::string literal;
    std::string reads_back;
  };
  const Case kCases[] = {
      {"/home/u/資料", "\"/home/u/資料\"", "/home/u/資料"},
      {"C:\\Drive\\\"q\"", "\"C:\\\\Drive\\\\\\\"q\\\"\"", "C:\\Drive\\\"q\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\"", "a\nb\tc\rd"},
      {std::string("a\x01\x1F\x7F", 4), "\"a\\u0001\\u001f\\u007f\"",
       std::string("a\x01\x1F\x7F", 4)},
      {std::string("x\0y", 3), "\"x\\u0000y\"", std::string("x\0y", 3)},
      {"bad\xFF\xC0\xAFname", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDname\"",
       "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDname"},
      {"\U0001F600", "\"\U0001F600\"", "\U0001F600"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::string literal = json_string(c.text);
    EXPECT_EQ(literal, c.literal);
    const std::optional<JsonValue> value = parse_json(literal);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->kind, JsonValue::Kind::string);
    EXPECT_EQ(value->text, c.reads_back);
  }
}

TEST(Json, ReadsOnlyStrictJson) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case kCases[] = {
      {" {\"a\": [1, -0.5e+3, 0, true, false, null, \"\", {}]}\r\n", true},
      {"-", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"+1", false},
      {"[1,]", false},
      {"[,]", false},
      {"{\"a\" 1}", false},
      {"{\"a\": 1,}", false},
      {"{a: 1}", false},
      {"tru", false},
      {"nulls", false},
      {"\"\\u00e9\\u30de\\uD83D\\uDE00\"", true},
      {"\"\\uDE00\\uD83D\"", false},
      {"\"\\uD83D\\u0041\"", false},
      {"\"\\u12G4\"", false},
      {"\"\\u12\"", false},
      {"\"unterminated", false},
      {"\"\x7F\"", true},
      {"\"\x1F\"", false},
      {"\x0B{}", false},  // vertical tab is no JSON white space
      {std::string(64, '[') + std::string(64, ']'), true},
      {std::string(65, '[') + std::string(65, ']'), false},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(parse_json(c.text).has_value(), c.valid);
  }
}

}  // namespace
}  // namespace vantrel::json

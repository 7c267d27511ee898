#include <gtest/gtest.h>

#include "vantrel/sys/text.h"

namespace vantrel::sys {
namespace {

TEST(PercentDecode, DecodesAsUtf8WithOneReplacementPerInvalidRun) {
  struct Case {
    const char* input;
    bool plus_as_space;
    const char* expected;
  };
  const Case kCases[] = {
      {"a%20b", false, "a b"},
      {"a+b", false, "a+b"},
      {"a+b", true, "a b"},
      {"%E3%83%9E", false, "マ"},
      {"%e2%82", false, "\xEF\xBF\xBD"},
      {"%FF%41", false, "\xEF\xBF\xBD" "A"},
      {"100%", false, "100%"},
      {"%zz%4", false, "%zz%4"},
      {"%2B", true, "+"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_decode(c.input, c.plus_as_space), c.expected);
  }
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case kCases[] = {
      {"  a b \n", "a b"},
      {"\xE3\x80\x80url\xC2\xA0", "url"},  // U+3000 and U+00A0
      {"\xE2\x80\x83x\xE2\x80\xA8", "x"},  // U+2003 and U+2028
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is no white space
      {"\xFF x \xFF", "\xFF x \xFF"},      // invalid bytes stay
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trim(c.input), c.expected);
  }
}

}  // namespace
}  // namespace vantrel::sys

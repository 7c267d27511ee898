#include "vantrel/sys/text.h"

#include <gtest/gtest.h>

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
      {"%FF%41", false,
       "\xEF\xBF\xBD"
       "A"},
      {"100%", false, "100%"},
      {"%zz%4", false, "%zz%4"},
      {"%2B", true, "+"},
      {"%e3%83%9e%E3", false, "\xE3\x83\x9E\xEF\xBF\xBD"},           // complete, then cut short
      {"%C0%AF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong: each byte
      {"%ED%A0%80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"%F0%9F%98", false, "\xEF\xBF\xBD"},                          // four bytes cut short
      {"%E3%83x%9E", false, "\xEF\xBF\xBDx\xEF\xBF\xBD"},            // a literal ends the run
      {"\xE3\x83\x9E%41", false,
       "\xE3\x83\x9E"
       "A"},  // literal text stays
      {"%4", false, "%4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_decode(c.input, c.plus_as_space), c.expected);
  }
}

TEST(TerminalInert, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case kCases[] = {
      {"/Users/me/My Drive/資料", "/Users/me/My Drive/資料"},
      {"a\tb", "a\tb"},                                // tab stays
      {"C:\\Users\\me", "C:\\Users\\me"},              // backslash stays
      {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},  // OSC retitling the window
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},            // clear screen, cursor home
      {"line\nbreak\rreturn", "line\\x0abreak\\x0dreturn"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},  // C0 ends, DEL
      {"a\xC2\x9B"
       "31mb",
       "a\\u009b31mb"},                                        // C1 CSI as UTF-8
      {"\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009f\xC2\xA0"},  // C1 ends; NBSP stays
      {"\xE2\x80\xAE"
       "txt.exe",
       "\\u202etxt.exe"},  // right-to-left override
      {"\xE2\x80\xAA\xE2\x80\xAC\xE2\x81\xA6\xE2\x81\xA9",
       "\\u202a\\u202c\\u2066\\u2069"},                          // embedding, pop, isolates
      {"\xE2\x80\x8F\xE2\x80\xA9", "\xE2\x80\x8F\xE2\x80\xA9"},  // RLM, paragraph separator
      {"a\x9b"
       "b",
       "a\\x9bb"},                 // a lone 8-bit CSI byte
      {"\xE3\x83", "\\xe3\\x83"},  // cut short
      {"\xFF\xFE", "\\xff\\xfe"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(terminal_inert(c.input), c.expected);
  }
}

TEST(Utf16le, EncodesEachCodePointAndReplacesInvalidRuns) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::string input;
    std::string expected;
  };
  const Case kCases[] = {
      {"empty", "", ""},
      {"ASCII", "/m", "/\0m\0"s},
      // マ U+30DE, 計 U+8A08: two bytes each, low byte first.
      {"Japanese", "マ計", "\xDE\x30\x08\x8A"s},
      // U+1F600 as the surrogate pair D83D DE00.
      {"above U+FFFF", "\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s},
      // A stray continuation byte and a cut sequence: one U+FFFD each, as utf8_sanitize.
      {"invalid",
       "a\x80"
       "b\xE3\x83",
       "a\0\xFD\xFF"
       "b\0\xFD\xFF"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf16le_bytes(c.input), c.expected);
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
      {"\t\r\n\v\fa\x1F", "a"},
      {"\xC2\x85\xE1\x9A\x80"
       "a\xE2\x81\x9F\xE2\x80\xAF",
       "a"},  // U+0085 U+1680 U+205F U+202F
      {"\xE3\x80\x80"
       "a\xE3\x80\x80"
       "b\xE3\x80\x80",
       "a\xE3\x80\x80"
       "b"},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is no white space
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // nor is U+FEFF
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

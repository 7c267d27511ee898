// Normalisation and case mapping, the same table for utf8proc and for Windows' NormalizeString.
#include "vantrel/sys/unicode.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testing.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {
namespace {

// "マイドライブ" with its two voiced marks composed, and decomposed.
const std::string kNfc = "\u30DE\u30A4\u30C9\u30E9\u30A4\u30D6";
const std::string kNfd = "\u30DE\u30A4\u30C8\u3099\u30E9\u30A4\u30D5\u3099";

TEST(Normalization, ComposesAndDecomposes) {
  struct Case {
    const char* name;
    std::string in, nfc, nfd;
  };
  const Case kCases[] = {
      {"ascii", "My Drive", "My Drive", "My Drive"},
      {"empty", "", "", ""},
      {"katakana composed", kNfc, kNfc, kNfd},
      {"katakana decomposed", kNfd, kNfc, kNfd},
      {"latin", "Caf\u00E9 e\u0301", "Caf\u00E9 \u00E9", "Cafe\u0301 e\u0301"},
      {"hangul", "\uD55C", "\uD55C", "\u1112\u1161\u11AB"},
      // U+11A7 is no trailing consonant: it never joins the syllable before it.
      {"hangul LV + U+11A7", "\uAC00\u11A7", "\uAC00\u11A7", "\u1100\u1161\u11A7"},
      {"hangul L V U+11A7", "\u1100\u1161\u11A7", "\uAC00\u11A7", "\u1100\u1161\u11A7"},
      {"hangul LV + U+11A8", "\uAC00\u11A8", "\uAC01", "\u1100\u1161\u11A8"},
      {"U+11A7 twice, then a mark", "\uAC00\u11A7\u11A7e\u0301", "\uAC00\u11A7\u11A7\u00E9",
       "\u1100\u1161\u11A7\u11A7e\u0301"},
      {"U+11A7 first", "\u11A7\uAC00\u11A8", "\u11A7\uAC01", "\u11A7\u1100\u1161\u11A8"},
      {"outside the BMP", "\U0001F4C1 e\u0301", "\U0001F4C1 \u00E9", "\U0001F4C1 e\u0301"},
      {"not UTF-8", "e\u0301\xff", "e\u0301\xff", "e\u0301\xff"},
      {"not UTF-8 after U+11A7", "e\u0301\u11A7\xff", "e\u0301\u11A7\xff", "e\u0301\u11A7\xff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_nfc(c.in), c.nfc);
    EXPECT_EQ(to_nfd(c.in), c.nfd);
  }
}

TEST(UpperSimple, MapsEachCodePointAlone) {
  struct Case {
    std::string in, out;
  };
  const Case kCases[] = {
      {"c:\\users\\me", "C:\\USERS\\ME"},
      {"\u00E9t\u00E9 \u03C3", "\u00C9T\u00C9 \u03A3"},
      {kNfc, kNfc},
      {"a\xffz", "A\xffZ"},  // invalid bytes pass through
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_upper_simple(c.in), c.out);
  }
}

// is_nfd answers what to_nfd would: for texts whose marks are in or out of their canonical
// order, and for every code point alone.
TEST(Normalization, IsNfdAgreesWithTheDecomposition) {
  struct Case {
    const char* name;
    std::string text;
    bool expected;
  };
  const Case kCases[] = {
      {"empty", "", true},
      {"ASCII", "abc K;`", true},
      {"kana composed", kNfc, false},
      {"kana decomposed", kNfd, true},
      {"marks in order (220, 230)", "a\u0316\u0301", true},
      {"marks out of order (230, 220)", "a\u0301\u0316", false},
      {"a singleton (KELVIN SIGN)", "\u212A", false},
      {"a compatibility ideograph", "\uFA19", false},
      {"a Hangul syllable", "\uAC00", false},
      {"Hangul jamo", "\u1100\u1161", true},
      {"not UTF-8", "\xFF\xE3\x82", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_nfd(c.text), c.expected);
    EXPECT_EQ(to_nfd(c.text) == c.text, c.expected);
  }
  // Windows answers through NormalizeString itself.
  if (testing::on_windows()) return;
  int disagreements = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    utf8_append(text, cp);
    if (is_nfd(text) != (to_nfd(text) == text) && ++disagreements <= 5) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace vantrel::sys

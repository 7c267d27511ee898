#include "vantrel/resolve/weblink.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testing.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::resolve {
namespace {

TEST(ItemWebAddress, FolderFileOrTheDocsEditorBySuffix) {
  struct Case {
    bool is_folder;
    const char* name;
    const char* address;
  };
  const Case kCases[] = {
      {true, "Projects", "https://drive.google.com/drive/folders/1Id"},
      // A folder is a folder whatever its name.
      {true, "Old.gdoc", "https://drive.google.com/drive/folders/1Id"},
      {false, "Notes.gdoc", "https://docs.google.com/document/d/1Id/edit"},
      {false, "Budget.gsheet", "https://docs.google.com/spreadsheets/d/1Id/edit"},
      {false, "Deck.gslides", "https://docs.google.com/presentation/d/1Id/edit"},
      {false, "Survey.gform", "https://docs.google.com/forms/d/1Id/edit"},
      {false, "NOTES.GDOC", "https://docs.google.com/document/d/1Id/edit"},
      {false, "計画.gsheet", "https://docs.google.com/spreadsheets/d/1Id/edit"},
      {false, "plan.pdf", "https://drive.google.com/file/d/1Id/view"},
      {false, "notes.gdoc.pdf", "https://drive.google.com/file/d/1Id/view"},
      {false, "gdoc", "https://drive.google.com/file/d/1Id/view"},
      {false, "notes.gdocx", "https://drive.google.com/file/d/1Id/view"},
      {false, ".gdoc", "https://drive.google.com/file/d/1Id/view"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(item_web_address("1Id", c.is_folder, c.name), c.address);
  }
}

// The title scan passes over every title that does not end as the name's decomposition does,
// in the code points fixed at the end. That holds only if no other code point decomposes to
// end with one of them, and each is its own decomposition and a starter (no mark is ever
// reordered past it): checked over every code point.
TEST(FixedAtTheEnd, NoOtherCodePointDecomposesToEndWithOne) {
  struct Case {
    char32_t cp;
    bool fixed;
  };
  const Case kCases[] = {{U'a', true},       {U'.', true},       {U'K', false},
                         {U';', false},      {U'`', false},      {U'\u30D5', true},
                         {U'\u30D6', false}, {U'\u3099', false}, {U'\u304B', true},
                         {U'\u304C', false}, {U'\u795E', false}, {U'\u212A', false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(is_fixed_at_the_end(c.cp), c.fixed);
  }
  // The Windows build normalises through NormalizeString, under Wine here: too slow for every
  // code point, and the same Unicode data.
  if (testing::on_windows()) return;
  const std::string late_mark = "\u0345";   // combining class 240
  const std::string early_mark = "\u0334";  // combining class 1
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    sys::utf8_append(text, cp);
    const std::string nfd = sys::to_nfd(text);
    if (is_fixed_at_the_end(cp)) {
      EXPECT_EQ(nfd, text) << std::hex << static_cast<unsigned>(cp);
      EXPECT_EQ(sys::to_nfd(late_mark + text), late_mark + text)
          << std::hex << static_cast<unsigned>(cp);
      EXPECT_EQ(sys::to_nfd(text + early_mark), text + early_mark)
          << std::hex << static_cast<unsigned>(cp);
    } else if (nfd != text) {
      size_t pos = 0;
      char32_t last = 0;
      while (pos < nfd.size() && sys::utf8_next(nfd, pos, last)) {
      }
      EXPECT_FALSE(is_fixed_at_the_end(last))
          << std::hex << static_cast<unsigned>(cp) << " ends with " << static_cast<unsigned>(last);
    }
  }
}

}  // namespace
}  // namespace vantrel::resolve

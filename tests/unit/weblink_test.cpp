#include "vantrel/resolve/weblink.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vantrel::resolve

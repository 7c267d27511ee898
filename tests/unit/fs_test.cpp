// File queries and path texts on texts that are not UTF-8 (or hold a NUL). POSIX names are
// bytes, so such a text is an ordinary name there; Windows names are UTF-16, so there it names
// no file. A NUL names no file anywhere.
#include "vantrel/sys/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {
namespace {

namespace vt = vantrel::testing;

TEST(FsBadText, QueriesAndPathTextsNeverThrow) {
  vt::TempDir tmp;
  const std::string dir = vt::native_path(tmp / "ok");
  vt::make_dirs(dir);
  const std::string sep = vt::native_path("/");
  const std::string nul(1, '\0');
  struct Case {
    std::string text;
    std::string parent;    // of the text
    std::string filename;
  };
  // POSIX reads the bytes as they are; Windows reads each invalid sequence as U+FFFD.
  const auto readable = [](const std::string& text) {
    return vt::on_windows() ? utf8_sanitize(text) : text;
  };
  std::vector<Case> cases = {
      {"\xFF", ".", "\xFF"},
      {dir + sep + "\xFF", dir, "\xFF"},
      {dir + sep + "a\xFF" + sep + "b", dir + sep + "a\xFF", "b"},
      {dir + sep + "\xC3", dir, "\xC3"},                   // cut short
      {dir + sep + "x\xED\xA0\x80", dir, "x\xED\xA0\x80"},  // an encoded surrogate
      {dir + sep + "\xC0\xAF", dir, "\xC0\xAF"},          // an overlong "/"
      // A NUL: the system would read only the existing folder before it.
      {dir + nul + "x", vt::native_path(tmp.path()), "ok" + nul + "x"},
      {dir + sep + "\xFF" + nul, dir, "\xFF" + nul},  // read as the same bytes as without it
  };
  if (vt::on_windows()) cases.push_back({"G:\\My Drive\\\xFF", "G:\\My Drive", "\xFF"});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_FALSE(exists(c.text));
    EXPECT_FALSE(is_dir(c.text));
    EXPECT_FALSE(is_regular_file(c.text));
    EXPECT_FALSE(is_symlink(c.text));
    EXPECT_FALSE(mtime_ns(c.text).has_value());
    EXPECT_FALSE(list_dir(c.text).has_value());
    EXPECT_NO_THROW(resolved(c.text));
    if (vt::on_windows()) {
      EXPECT_FALSE(resolved(c.text).has_value());
    }

    EXPECT_EQ(parent(c.text), readable(c.parent));
    EXPECT_EQ(filename(c.text), readable(c.filename));
    const std::vector<std::string> names = components(c.text);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), readable(c.filename));
    EXPECT_EQ(join(dir, c.filename), dir + sep + c.filename);
  }
}

TEST(FsBadText, PosixKeepsSuchNamesAsBytes) {
  if (vt::on_windows()) GTEST_SKIP() << "Windows names are UTF-16";
  vt::TempDir tmp;
  const std::string dir = tmp / "\xFF\xC3";
  vt::make_dirs(dir);
  EXPECT_TRUE(is_dir(dir));
  EXPECT_EQ(filename(dir), "\xFF\xC3");
  const auto entries = list_dir(tmp.path());
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "\xFF\xC3");
  EXPECT_TRUE(entries->front().is_dir);
}

// Each entry's type as the walk and the mount search read it: links are examined as what they
// lead to and marked as links; what is neither a folder nor a file (a pipe, a broken link) is
// reported as neither.
TEST(FsListing, GivesEachEntryItsType) {
  vt::TempDir tmp;
  const std::string dir = tmp / "list";
  vt::make_dirs(dir + "/folder");
  vt::write_file(dir + "/file.txt", "x");
  struct Row {
    std::string name;
    bool is_dir, is_symlink, is_regular;
  };
  std::vector<Row> expected = {{"folder", true, false, false}, {"file.txt", false, false, true}};
  if (vt::symlinks_available()) {
    vt::make_symlink(dir + "/folder", dir + "/to-folder");
    vt::make_symlink(dir + "/file.txt", dir + "/to-file");
    vt::make_symlink(dir + "/missing", dir + "/broken");
    expected.push_back({"to-folder", true, true, false});
    expected.push_back({"to-file", false, true, true});
    expected.push_back({"broken", false, true, false});
  }
  if (!vt::on_windows()) {
    ASSERT_EQ(vt::run_binary("/usr/bin/mkfifo", {dir + "/pipe"}).status, 0);
    expected.push_back({"pipe", false, false, false});
  }
  const auto entries = list_dir(dir);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), expected.size());
  for (const Row& row : expected) {
    SCOPED_TRACE(row.name);
    const auto it = std::find_if(entries->begin(), entries->end(),
                                 [&](const DirEntry& e) { return e.name == row.name; });
    ASSERT_NE(it, entries->end());
    EXPECT_EQ(it->is_dir, row.is_dir);
    EXPECT_EQ(it->is_symlink, row.is_symlink);
    EXPECT_EQ(it->is_regular, row.is_regular);
  }
}

TEST(FsListing, WhatIsNoFolderHasNoListing) {
  vt::TempDir tmp;
  vt::write_file(tmp / "file.txt");
  for (const std::string& path :
       {tmp / "file.txt", tmp / "missing", std::string(), tmp.path() + std::string(1, '\0')}) {
    SCOPED_TRACE(::testing::PrintToString(path));
    EXPECT_FALSE(list_dir(path).has_value());
  }
  vt::make_dirs(tmp / "empty");
  const auto empty = list_dir(tmp / "empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vantrel::sys

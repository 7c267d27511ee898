// File queries and path texts on texts that are not UTF-8. POSIX names are bytes, so such a
// text is an ordinary name there; Windows names are UTF-16, so there it names no file.
#include "vantrel/sys/fs.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel::sys

#include "vantrel/sys/xattr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/testing.h"
#include "support/xattr_fixture.h"

namespace vantrel::sys {
namespace {

using testing::TempDir;

constexpr std::string_view kName = "org.example.tag#S";

TEST(ReadXattrTest, ValuesAndWhatCountsAsAbsentOrFailed) {
  TempDir tmp;
  if (testing::on_windows()) {
    // No such attributes there: every read is absent, whatever the path.
    testing::write_file(tmp / "file");
    for (const std::string& path : {tmp / "file", tmp / "missing"}) {
      const XattrRead read = read_xattr(path, kName);
      EXPECT_EQ(read.status, XattrStatus::absent) << path;
      EXPECT_EQ(read.value, "");
    }
    return;
  }
  VANTREL_REQUIRE_XATTRS(tmp.path());

  const std::string large(3000, 'v');  // more than any first guess of a buffer
  testing::build_tree(tmp.path(), {"plain", "newline", "empty", "binary", "large", "bare", "dir/",
                                   "to-plain -> plain", "dangling -> nowhere", "loop -> loop"});
  const struct {
    const char* entry;
    std::string value;
  } kTags[] = {{"plain", "1AbC"},
               {"newline", "1AbC\n"},
               {"empty", ""},
               {"binary", std::string("\xff\0\x01", 3)},
               {"large", large},
               {"dir", "folder"}};
  for (const auto& tag : kTags) {
    ASSERT_EQ(testing::set_xattr(tmp / tag.entry, kName, tag.value), 0) << tag.entry;
  }

  struct Case {
    std::string path;
    XattrStatus status;
    std::string value;
    int error;
  };
  const Case kCases[] = {
      {tmp / "plain", XattrStatus::value, "1AbC", 0},
      // The bytes as stored: nothing trimmed, nothing added, nothing cut at a NUL.
      {tmp / "newline", XattrStatus::value, "1AbC\n", 0},
      {tmp / "empty", XattrStatus::value, "", 0},
      {tmp / "binary", XattrStatus::value, std::string("\xff\0\x01", 3), 0},
      {tmp / "large", XattrStatus::value, large, 0},
      {tmp / "dir", XattrStatus::value, "folder", 0},
      // A link reads what it points to.
      {tmp / "to-plain", XattrStatus::value, "1AbC", 0},
      {tmp / "bare", XattrStatus::absent, "", testing::no_attribute_error()},
      {tmp / "missing", XattrStatus::absent, "", ENOENT},
      {tmp / "dangling", XattrStatus::absent, "", ENOENT},
      {tmp / "plain/below", XattrStatus::absent, "", ENOTDIR},
      // Errors that say nothing about the attribute are failures.
      {tmp / "loop", XattrStatus::failed, "", ELOOP},
      {tmp / std::string(300, 'n'), XattrStatus::failed, "", ENAMETOOLONG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path.substr(tmp.path().size()));
    const XattrRead read = read_xattr(c.path, kName);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.error, c.error);
  }
  // Another name on the same entry is another attribute.
  EXPECT_EQ(read_xattr(tmp / "plain", "org.example.other").status, XattrStatus::absent);
}

}  // namespace
}  // namespace vantrel::sys

/*
 * Checks parse_mount_table, which turns mount-table text with one mount per line into MountEntry
 * records, and shares_no_maps, which answers yes or no for a path from such a table. The parser
 * tests pin which fields are taken around the " - " separator, how octal escapes are decoded and
 * which lines are dropped. The lookup test pins that the deepest mount enclosing the path is the
 * one consulted.
 */
#include "vantrel/sys/mount_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::sys {
namespace {

// Fields before the separator vary in number, so the fields checked are the fourth and fifth
// (root, mount point) and the three after " - " (type, source, super options). Octal escapes such
// as \040 and \011 decode to a space and a tab, while a backslash not followed by three octal
// digits stays as written.
TEST(ParseMountTable, FieldsAroundTheSeparatorAndEscapesDecoded) {
  struct Case {
    const char* what;
    const char* line;
    // Given in the order root, mount point, type, source, super options, the same fields compared
    // one by one below.
    MountEntry expected;
  };
  const Case kCases[] = {
      {"one optional field",
       "36 35 98:0 / / rw,noatime master:1 - ext4 /dev/sda1 rw,errors=remount-ro",
       {"/", "/", "ext4", "/dev/sda1", "rw,errors=remount-ro"}},
      {"no optional field",
       "40 1 0:33 / /mnt/drive rw - fuse.rclone gdrive:Work rw,user_id=1000",
       {"/", "/mnt/drive", "fuse.rclone", "gdrive:Work", "rw,user_id=1000"}},
      {"several optional fields",
       "41 1 0:34 /sub /media/x rw shared:5 master:2 propagate_from:1 - 9p drvfs rw",
       {"/sub", "/media/x", "9p", "drvfs", "rw"}},
      {"a space and a tab escaped",
       "42 1 0:35 / /home/u/Google\\040Drive\\011x rw - fuse.google-drive-ocamlfuse gdfuse#work rw",
       {"/", "/home/u/Google Drive\tx", "fuse.google-drive-ocamlfuse", "gdfuse#work", "rw"}},
      {"a backslash escaped in the options",
       "43 1 0:36 / /mnt/c rw - 9p C:\\134 rw,aname=drvfs;path=C:\\134;symlinkroot=/mnt/",
       {"/", "/mnt/c", "9p", "C:\\", "rw,aname=drvfs;path=C:\\;symlinkroot=/mnt/"}},
      {"a backslash without three octal digits stays",
       "44 1 0:37 / /a\\9b\\ rw - tmpfs none rw",
       {"/", "/a\\9b\\", "tmpfs", "none", "rw"}},
      {"no super options", "45 1 0:38 / /x rw - tmpfs none", {"/", "/x", "tmpfs", "none", ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<MountEntry> entries = parse_mount_table(c.line);
    // ASSERT ends the whole test on a miscount, so entries[0] is never read from an empty result.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].root, c.expected.root);
    EXPECT_EQ(entries[0].mount_point, c.expected.mount_point);
    EXPECT_EQ(entries[0].fstype, c.expected.fstype);
    EXPECT_EQ(entries[0].source, c.expected.source);
    EXPECT_EQ(entries[0].super_options, c.expected.super_options);
  }
}

// Of the six lines, four are dropped: the empty one, the one without the separator, the one with
// nothing after its type, and the two-word line. The last line parses without a trailing newline.
TEST(ParseMountTable, MalformedLinesArePassedOverAndTheOthersKeptInOrder) {
  const std::string text =
      "1 0 0:1 / / rw - ext4 /dev/a rw\n"
      "\n"
      "2 1 0:2 / /no/separator rw shared:1 ext4 /dev/b rw\n"
      "3 1 0:3 / /no/source rw - ext4\n"
      "short line\n"
      "4 1 0:4 / /last rw - tmpfs none rw";  // no newline at the end
  const std::vector<MountEntry> entries = parse_mount_table(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].mount_point, "/");
  EXPECT_EQ(entries[1].mount_point, "/last");
}

// The deepest mount above a path decides: a Windows drive's folder mounted from Linux's own
// disk shares its maps; a Linux folder mounted inside a Windows drive's does too.
TEST(SharesNoMaps, TheDeepestMountAboveThePathDecides) {
  const std::vector<MountEntry> table = parse_mount_table(
      "1 0 8:1 / / rw - ext4 /dev/sdc rw\n"
      "2 1 0:50 / /mnt/c rw - 9p C:\\134 rw,aname=drvfs;path=C:\\134;uid=1000\n"
      "3 2 8:1 /x /mnt/c/Users/me/linux rw - ext4 /dev/sdc rw\n"
      "4 1 0:51 / /mnt/d rw - drvfs D:\\ rw\n"
      "5 1 0:52 / /mnt/e rw - virtiofs drvfsE rw\n"
      "6 1 0:53 / /mnt/share rw - virtiofs myshare rw\n"
      "7 1 0:54 / /mnt/wslg rw - 9p none rw,aname=wslg\n"
      "8 1 0:55 / /mnt/c2 rw - tmpfs none rw\n");
  struct Case {
    const char* path;
    bool expected;
  };
  // /mnt/c/Users/me/linux/db lies under both /mnt/c (9p) and mount 3 (ext4); the deeper ext4 mount
  // decides, giving false. /mnt/c/Users/me/AppData/db reaches only /mnt/c and gives true.
  const Case kCases[] = {
      {"/mnt/c/Users/me/AppData/db", true},
      {"/mnt/c", true},
      {"/mnt/c/Users/me/linux/db", false},
      {"/mnt/c2/db", false},  // a name that only begins as the mount point does
      {"/mnt/d/db", true},
      {"/mnt/e/db", true},
      {"/mnt/share/db", false},
      {"/mnt/wslg/db", true},
      {"/home/me/db", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shares_no_maps(table, c.path), c.expected);
  }
  // An empty table encloses no path, so the answer is false.
  EXPECT_FALSE(shares_no_maps({}, "/mnt/c/db"));
}

}  // namespace
}  // namespace vantrel::sys

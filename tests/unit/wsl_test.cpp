#include "vantrel/sys/wsl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vantrel/sys/mount_table.h"

namespace vantrel::sys {
namespace {

std::string _letters(const std::vector<WindowsDriveMount>& drives) {
  std::string out;
  for (const WindowsDriveMount& d : drives)
    out += std::string{d.letter} + "=" + d.mount_point + " ";
  return out;
}

TEST(WindowsDriveMounts, OnlyWholeDriveRootsOfEachForm) {
  const std::vector<MountEntry> table = parse_mount_table(
      // WSL 2: 9p, the drive in the options, with a backslash escaped or not.
      "97 79 0:46 / /mnt/c rw - 9p C:\\134 rw,aname=drvfs;path=C:\\134;uid=1000;symlinkroot=/mnt/\n"
      "98 79 0:47 / /mnt/g rw - 9p drvfs rw,dirsync,aname=drvfs;path=g:\\;uid=1000\n"
      // A folder of a drive, and a 9p mount that is not a drive.
      "99 79 0:48 / /srv/users rw - 9p C:\\134Users rw,aname=drvfs;path=C:\\134Users\n"
      "100 79 0:49 / /mnt/wslg rw - 9p none rw,aname=wslg,trans=virtio\n"
      // WSL 1's drvfs, the newer virtiofs, and a second mount of a letter already seen.
      "101 79 0:50 / /win/h rw - drvfs H:\\ rw\n"
      "102 79 0:51 / /win/d rw - virtiofs drvfsD rw\n"
      "103 79 0:52 / /elsewhere/g rw - drvfs G: rw\n"
      // A bind mount of a drive's folder (its root is not "/"), and an ordinary disk.
      "104 79 0:53 /Users /home/me/win rw - drvfs E:\\ rw\n"
      "36 35 98:0 / / rw - ext4 /dev/sda1 rw\n");
  EXPECT_EQ(_letters(_drive_mounts_in(table)), "C=/mnt/c G=/mnt/g H=/win/h D=/win/d ");
}

TEST(WindowsDriveMounts, PathsConvertBothWays) {
  const std::vector<WindowsDriveMount> drives = {
      {'C', "/mnt/c"}, {'G', "/mnt/g"}, {'H', "/mnt/c/mounted/h"}};
  struct Case {
    const char* linux_path;
    std::optional<std::string> windows_path;
  };
  const Case kCases[] = {
      {"/mnt/g", "G:\\"},
      {"/mnt/g/", "G:\\"},
      {"/mnt/g/My Drive/報告書 2024", "G:\\My Drive\\報告書 2024"},
      {"/mnt/c/Users/me/My Drive/a/", "C:\\Users\\me\\My Drive\\a"},
      {"/mnt/c/mounted/h/x", "H:\\x"},  // the deepest mount point wins
      {"/mnt/gg/x", std::nullopt},      // not below /mnt/g
      {"/home/me", std::nullopt},
      {"relative/mnt/g", std::nullopt},
      {"/mnt/g/back\\slash", std::nullopt},  // no such name on a Windows drive
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.linux_path);
    EXPECT_EQ(_windows_path_in(drives, c.linux_path), c.windows_path);
  }
  const Case kBack[] = {
      {"/mnt/g/My Drive/a", "G:\\My Drive\\a"},
      {"/mnt/g/My Drive/a", "g:/My Drive/a/"},
      {"/mnt/c/Users/me/My Drive", "\\\\?\\C:\\Users\\me\\My Drive"},
      {"/mnt/g", "G:\\"},
      {"/mnt/g", "G:"},
  };
  for (const Case& c : kBack) {
    SCOPED_TRACE(*c.windows_path);
    EXPECT_EQ(_linux_path_in(drives, *c.windows_path), std::optional<std::string>(c.linux_path));
  }
  for (const char* unusable :
       {"Z:\\x", "G:folder", "\\\\server\\share\\x", "\\\\?\\UNC\\s\\x", "x"}) {
    SCOPED_TRACE(unusable);
    EXPECT_EQ(_linux_path_in(drives, unusable), std::nullopt);
  }
}

TEST(WindowsDriveMounts, MountRootFromTheDrivesThenTheConfiguration) {
  EXPECT_EQ(_mount_root_of({{'C', "/win/c"}, {'G', "/win/g"}}, "/ignored/"), "/win/");
  EXPECT_EQ(_mount_root_of({{'C', "/win/c"}, {'G', "/other/g"}}, "/conf"), "/conf/");
  EXPECT_EQ(_mount_root_of({}, ""), "/mnt/");
  EXPECT_EQ(_mount_root_of({}, "relative"), "/mnt/");
}

}  // namespace
}  // namespace vantrel::sys

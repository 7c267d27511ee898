// The other Drive clients of Linux through the command that reads a fixture's mount table:
// google-drive-ocamlfuse's mount and cache, GNOME's Drive folders, rclone's mounts, both
// directions, and what --doctor says of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ocamlfuse_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kVantrelFixtureMounts = VANTREL_BIN_FIXTURE_MOUNTS;

// The command that reads the fixture's mount table, run with `<tmp>/home` for its home and
// nothing on PATH.
RunResult run_in(const TempDir& tmp, const std::vector<std::string>& args) {
  RunOptions options;
  options.env = {{"HOME", tmp / "home"}, {"PATH", tmp / "no-bin"}};
  options.cwd = tmp / "cwd";
  return run_binary(kVantrelFixtureMounts, args, options);
}

// A home with google-drive-ocamlfuse mounted at "~/drive mount" (a space, escaped in the
// table as the kernel writes it) and its default label's cache; no Drive for desktop.
class OcamlfuseHome {
 public:
  OcamlfuseHome() {
    make_dirs(tmp_ / "cwd");
    write_file(home() + "/proc/self/mountinfo",
               "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n" +
                   ocamlfuse_mountinfo_line(mount()));
    OcamlfuseCache cache(home() + "/.gdfuse/default/cache/cache.db");
    cache.add({"0ARoot", "/", "application/vnd.google-apps.folder"});
    cache.add({"1Projects", "/Projects", "application/vnd.google-apps.folder"});
    cache.add({"1Plan", "/Projects/plan.pdf", "application/pdf"});
    cache.add({"1Notes", "/Projects/Notes.desktop", "application/vnd.google-apps.document"});
    cache.add({"1Old", "/Old report.txt", "text/plain", true});
    build_tree(mount(), {"Projects/plan.pdf", "Projects/Notes.desktop", ".Trash/Old report.txt"});
  }

  std::string home() const { return tmp_ / "home"; }
  std::string mount() const { return tmp_ / "home/drive mount"; }

  RunResult run(const std::vector<std::string>& args) const { return run_in(tmp_, args); }

 private:
  TempDir tmp_;
};

TEST(Ocamlfuse, AddressesToPathsAndBack) {
  const OcamlfuseHome home;
  struct Case {
    const char* address;
    std::string path;
    const char* note;  // a part of the note line, "" for none
  };
  const Case kCases[] = {
      {"https://drive.google.com/drive/folders/1Projects", home.mount() + "/Projects", ""},
      {"https://drive.google.com/file/d/1Plan/view", home.mount() + "/Projects/plan.pdf", ""},
      {"https://docs.google.com/document/d/1Notes/edit", home.mount() + "/Projects/Notes.desktop",
       ""},
      {"https://drive.google.com/file/d/1Old/view", home.mount() + "/.Trash/Old report.txt",
       "ゴミ箱"},
      {"https://drive.google.com/drive/my-drive", home.mount(), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    const RunResult forward = home.run({"--print-only", c.address});
    EXPECT_EQ(forward.status, 0) << forward.err;
    EXPECT_EQ(forward.out, c.path + "\n");
    EXPECT_NE(forward.err.find(c.note), std::string::npos) << forward.err;
    // The path's address is the one it came from.
    const RunResult web = home.run({"--web", c.path});
    EXPECT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(web.out, std::string(c.address) + "\n");
  }
}

TEST(Ocamlfuse, WhatTheCacheLacksIsNotSyncedAndSaysWhy) {
  const OcamlfuseHome home;
  const RunResult forward =
      home.run({"--print-only", "https://drive.google.com/drive/folders/1NeverOpened"});
  EXPECT_EQ(forward.status, 1);
  EXPECT_NE(forward.err.find("[S4]"), std::string::npos) << forward.err;
  EXPECT_NE(forward.err.find("開いたことのあるフォルダ"), std::string::npos) << forward.err;
  // --verbose names the client and its cache.
  const RunResult traced =
      home.run({"-v", "--print-only", "https://drive.google.com/drive/folders/1NeverOpened"});
  EXPECT_NE(
      traced.err.find("Linux の他の Drive クライアント: google-drive-ocamlfuse（default）: OK"),
      std::string::npos)
      << traced.err;

  write_file(home.mount() + "/Projects/new.txt");
  const RunResult web = home.run({"--web", home.mount() + "/Projects/new.txt"});
  EXPECT_EQ(web.status, 1);
  EXPECT_NE(web.err.find("[S4]"), std::string::npos) << web.err;
}

TEST(Ocamlfuse, DoctorNamesTheMountAndItsCache) {
  const OcamlfuseHome home;
  const RunResult doctor = home.run({"--doctor"});
  EXPECT_NE(doctor.out.find("google-drive-ocamlfuse（default）: OK（マウント: " + home.mount() +
                            "、キャッシュ: " + home.home() + "/.gdfuse/default/cache/cache.db"),
            std::string::npos)
      << doctor.out;
  // The missing Drive for desktop mount is no longer what stops the tool.
  EXPECT_EQ(doctor.out.find("Drive のマウント: ［要対応］"), std::string::npos) << doctor.out;
}

TEST(Ocamlfuse, NoClientMountedLeavesDriveForDesktopsAnswers) {
  const OcamlfuseHome home;
  write_file(home.home() + "/proc/self/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  const RunResult forward =
      home.run({"--print-only", "https://drive.google.com/file/d/1Plan/view"});
  EXPECT_EQ(forward.status, 1);
  EXPECT_NE(forward.err.find("[S2]"), std::string::npos) << forward.err;
  const RunResult doctor = home.run({"--doctor"});
  EXPECT_NE(doctor.out.find("Linux の他の Drive クライアント: 見つかりません"), std::string::npos)
      << doctor.out;
}

// A home whose mount table shows gvfs's FUSE folder with one Drive account (every name an
// id) and an rclone mount of a shared drive's remote.
class GnomeAndRcloneHome {
 public:
  GnomeAndRcloneHome() {
    make_dirs(tmp_ / "cwd");
    write_file(home() + "/proc/self/mountinfo",
               "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "60 22 0:50 / " +
                   gvfs() +
                   " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                   "61 22 0:51 / " +
                   rclone() + " rw - fuse.rclone team: rw,user_id=1000\n");
    build_tree(account(), {"0ARoot/1Folder/1File", "GVfsSharedDrives/0ATeam/"});
    write_file(home() + "/.config/rclone/rclone.conf",
               "[team]\ntype = drive\nteam_drive = 0ARclone\n");
    make_dirs(rclone() + "/Plans");
  }

  std::string home() const { return tmp_ / "home"; }
  std::string gvfs() const { return tmp_ / "run/gvfs"; }
  std::string account() const { return gvfs() + "/google-drive:host=gmail.com,user=alice"; }
  std::string rclone() const { return tmp_ / "home/team"; }

  RunResult run(const std::vector<std::string>& args) const { return run_in(tmp_, args); }

 private:
  TempDir tmp_;
};

TEST(GnomeDriveAndRclone, WhatEachCanTellBothWays) {
  const GnomeAndRcloneHome home;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err;  // a part of standard error
  };
  const Case kCases[] = {
      {{"--web", home.account() + "/0ARoot/1Folder"},
       0,
       "https://drive.google.com/drive/folders/1Folder\n",
       ""},
      {{"--web", home.account() + "/0ARoot/1Folder/1File"},
       0,
       "https://drive.google.com/file/d/1File/view\n",
       ""},
      {{"--print-only", "https://drive.google.com/drive/folders/0ATeam"},
       0,
       home.account() + "/GVfsSharedDrives/0ATeam\n",
       ""},
      {{"--print-only", "https://drive.google.com/drive/my-drive"},
       0,
       home.account() + "/0ARoot\n",
       ""},
      {{"--print-only", "https://drive.google.com/drive/folders/1Folder"}, 1, "", "最上位だけです"},
      {{"--print-only", "https://drive.google.com/drive/folders/0ARclone"},
       0,
       home.rclone() + "\n",
       ""},
      {{"--web", home.rclone()}, 0, "https://drive.google.com/drive/folders/0ARclone\n", ""},
      {{"--web", home.rclone() + "/Plans"}, 1, "", "rclone lsjson --stat 'team:Plans'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = home.run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  const RunResult doctor = home.run({"--doctor"});
  EXPECT_NE(doctor.out.find("GNOME の Google ドライブ（gvfs）: OK（マウント: " + home.account()),
            std::string::npos)
      << doctor.out;
  EXPECT_NE(doctor.out.find("rclone（team:）: OK（マウント: " + home.rclone()), std::string::npos)
      << doctor.out;
}

}  // namespace
}  // namespace vantrel::testing

// Linux under Windows beside Drive for desktop on the Windows side, through the command that
// reads a fixture's mount table: the drive letters mounted over 9p (at /mnt-like folders of
// the fixture, or another root), the Windows user's DriveFS folder on C:, the stream layout
// on G:, a mirrored My Drive on C:, a letter the records name but WSL has not mounted; both
// directions, --doctor, and the databases read over 9p without a file changing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/snapshot.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kVantrelFixtureMounts = VANTREL_BIN_FIXTURE_MOUNTS;
const std::string kFolders = "https://drive.google.com/drive/folders/";
const std::string kFile = "https://drive.google.com/file/d/";
const std::string kMyDrive = "https://drive.google.com/drive/my-drive";
constexpr const char* kAccount = "114170809176153935306";

// A mount point as mountinfo writes it: a space, a tab, a newline and a backslash escaped.
std::string _escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ') {
      out += "\\040";
    } else if (c == '\t') {
      out += "\\011";
    } else if (c == '\n') {
      out += "\\012";
    } else if (c == '\\') {
      out += "\\134";
    } else {
      out += c;
    }
  }
  return out;
}

// A WSL 2 drive mount as its table line reads.
std::string _drive_line(int id, const std::string& mount_point, char letter) {
  const std::string drive = std::string(1, letter) + ":\\134";
  return std::to_string(id) + " 22 0:" + std::to_string(id) + " / " + _escaped(mount_point) +
         " rw,noatime - 9p " + drive + " rw,dirsync,aname=drvfs;path=" + drive +
         ";uid=1000;gid=1000;symlinkroot=/mnt/,mmap,access=client,msize=65536,trans=fd,rfd=5,"
         "wfd=5\n";
}

// A Linux home under Windows: the drives mounted at <T>/<root><letter>, the Windows user "me"
// on C: with its DriveFS folder, the account's database holding only in its -wal what a
// killed client wrote (with a zeroed -shm): My Drive/Projects/plan.pdf, Notes.gdoc, and the
// shared drive Team/Specs.
class WslHome {
 public:
  explicit WslHome(std::string root = "mnt/") : root_(tmp_ / root) {
    make_dirs(tmp_ / "cwd");
    make_dirs(home());
    build_tree(drive('C') + "/Users", {"Public/", "Default/", "me/Documents/"});
    MetadataDb db(tmp_ / "writer/metadata_sqlite_db");
    const std::int64_t my_drive = db.add_folder("0AMyDrive", "My Drive");
    const std::int64_t projects = db.add_folder("1Projects", "Projects", my_drive);
    db.add_file("1Plan", "plan.pdf", projects, "application/pdf");
    db.add_file("1NotesDoc", "Notes.gdoc", projects);
    db.add_folder("1Specs", "Specs", db.add_folder("0ATeam", "Team"));
    db.copy_as_killed(drivefs() + "/" + kAccount + "/metadata_sqlite_db", std::string(32768, '\0'));
  }

  std::string home() const { return tmp_ / "home"; }
  std::string drive(char letter) const { return root_ + static_cast<char>(letter | 0x20); }
  std::string drivefs() const { return drive('C') + "/Users/me/AppData/Local/Google/DriveFS"; }

  // The mount table: the system's disk and the drives `letters`, in that order.
  void mount(const std::string& letters) const {
    std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sdc rw\n";
    int id = 80;
    for (char letter : letters) table += _drive_line(id++, drive(letter), letter);
    write_file(home() + "/proc/self/mountinfo", table);
  }

  // G: as the client streams it: My Drive, the shared drives, a shortcut's target.
  void stream_on_g() const {
    build_tree(drive('G'), {"My Drive/Projects/plan.pdf", "My Drive/Projects/Notes.gdoc",
                            "Shared drives/Team/Specs/", ".shortcut-targets-by-id/1Target/"});
  }

  // My Drive mirrored at `windows_path` (recorded in the roots database), at `linux_path`
  // when that drive is mounted.
  void mirror(const std::string& windows_path, const std::string& linux_path) const {
    RootPreferenceDb db(drivefs() + "/root_preference_sqlite.db");
    const std::string medium = windows_path.substr(0, 3);
    db.add_medium(medium, medium);
    db.add_root({.media_id = medium,
                 .root_path = windows_path.substr(3),
                 .account = kAccount,
                 .last_seen = "\\\\?\\" + windows_path});
    db.close();
    if (!linux_path.empty()) build_tree(linux_path, {"Projects/plan.pdf", "Projects/Notes.gdoc"});
  }

  // G: as the client keeps it when My Drive is mirrored: its link file, no My Drive folder.
  void mirror_link_on_g() const {
    build_tree(drive('G'), {"My Drive.lnk", "Shared drives/Team/Specs/"});
  }

  RunResult run(const std::vector<std::string>& args, bool wsl = true) const {
    RunOptions options;
    options.env = {{"HOME", home()}, {"PATH", tmp_ / "no-bin"}};
    if (wsl) options.env["WSL_DISTRO_NAME"] = "Ubuntu";
    options.cwd = tmp_ / "cwd";
    return run_binary(kVantrelFixtureMounts, args, options);
  }

 private:
  TempDir tmp_;
  std::string root_;
};

// A path, its address, and the path that address leads to (a file's folder).
struct WayBack {
  std::string path;
  std::string url;
  std::string back;
};

void check_both_ways(const WslHome& home, const std::vector<WayBack>& cases) {
  for (const WayBack& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult web = home.run({"--web", c.path});
    EXPECT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(web.out, c.url + "\n");
    const RunResult back = home.run({"--print-only", c.url});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, c.back + "\n");
    EXPECT_EQ(back.err, "");
  }
}

TEST(Wsl, StreamedDriveOnGBothWaysWhereverTheDrivesAreMounted) {
  for (const char* root : {"mnt/", "win drives/"}) {
    SCOPED_TRACE(root);
    const WslHome home(root);
    home.mount("CG");
    home.stream_on_g();
    const auto before = tree_snapshot(home.drive('C'));
    const std::string g = home.drive('G');
    const std::string projects = g + "/My Drive/Projects";
    check_both_ways(
        home,
        {{g + "/My Drive", kMyDrive, g + "/My Drive"},
         {projects, kFolders + "1Projects", projects},
         {projects + "/plan.pdf", kFile + "1Plan/view", projects},
         {projects + "/Notes.gdoc", "https://docs.google.com/document/d/1NotesDoc/edit", projects},
         {g + "/Shared drives/Team/Specs", kFolders + "1Specs", g + "/Shared drives/Team/Specs"},
         {g + "/.shortcut-targets-by-id/1Target", kFolders + "1Target",
          g + "/.shortcut-targets-by-id/1Target"}});
    // The database over 9p was read as the killed client left it, and left so.
    EXPECT_EQ(tree_snapshot(home.drive('C')), before);
  }
}

// My Drive mirrored where the client's roots database records it, or at the Windows build's
// fixed place in the profile with no record.
TEST(Wsl, MirroredMyDriveOnCBothWays) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded" : "at the fixed place");
    const WslHome home;
    home.mount("CG");
    std::string mirror = home.drive('C') + "/Users/me/My Drive";
    if (recorded) {
      mirror += " (me@example.com)";
      home.mirror("C:\\Users\\me\\My Drive (me@example.com)", mirror);
    } else {
      build_tree(mirror, {"Projects/plan.pdf", "Projects/Notes.gdoc"});
    }
    home.mirror_link_on_g();
    const std::string projects = mirror + "/Projects";
    const std::string specs = home.drive('G') + "/Shared drives/Team/Specs";
    check_both_ways(home, {{mirror, kMyDrive, mirror},
                           {projects, kFolders + "1Projects", projects},
                           {projects + "/plan.pdf", kFile + "1Plan/view", projects},
                           {specs, kFolders + "1Specs", specs}});
  }
}

// What is missing on the Windows side is said with the command that mounts it; without WSL the
// same home is an ordinary Linux one.
TEST(Wsl, WhatIsNotMountedIsNamedWithItsMountCommand) {
  struct Case {
    const char* what;
    std::string letters;
    bool mirrored_on_d;
    bool wsl;
    const char* expected;  // a part of the [S2] line; {R} is where the drives are mounted
  };
  const Case kCases[] = {
      {"the mirror's letter", "C", true, true,
       "ドライブ D: が WSL にマウントされていません。 マウントしてから再試行してください: sudo "
       "mkdir -p {R}d && sudo mount -t drvfs D: {R}d"},
      {"G: not mounted", "C", false, true,
       "ドライブが見つかりません。 Drive のドライブ（通常は G:）をマウントしてから再試行してくだ"
       "さい: sudo mkdir -p {R}g && sudo mount -t drvfs G: {R}g"},
      {"no drive at all", "", false, true,
       "WSL に Windows のドライブが 1 つもマウントされていません。"},
      {"not under Windows", "CG", false, false, "インストールとサインインを確認してください"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const WslHome home;
    home.mount(c.letters);
    if (c.mirrored_on_d) home.mirror("D:\\My Drive", "");
    std::string expected = c.expected;
    const std::string root = home.drive('C').substr(0, home.drive('C').size() - 1);
    for (size_t at; (at = expected.find("{R}")) != std::string::npos;) {
      expected.replace(at, 3, root);
    }
    const RunResult run = home.run({"--print-only", kFolders + "1Projects"}, c.wsl);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("[S2]"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  }
}

TEST(Wsl, DoctorNamesTheDrivesTheDriveFsFolderAndWhatToMount) {
  const WslHome home;
  home.mount("CG");
  home.stream_on_g();
  home.mirror("D:\\My Drive", "");
  const RunResult doctor = home.run({"--doctor"});
  for (const std::string& part : std::vector<std::string>{
           "WSL: Windows 上の Linux です", "C: → " + home.drive('C'), "G: → " + home.drive('G'),
           "Windows の DriveFS フォルダ: OK（me: " + home.drivefs() + "）",
           "Windows のドライブ D:: ［注意］Drive の記録にありますが、WSL にマウントされていません",
           "sudo mount -t drvfs D: ",
           "メタデータ DB（" + std::string(kAccount) + "）: OK（" + home.drivefs() + "/" +
               kAccount + "/metadata_sqlite_db",
           "共有メモリーを使わずに読みます"}) {
    EXPECT_NE(doctor.out.find(part), std::string::npos) << part << "\n" << doctor.out;
  }
}

}  // namespace
}  // namespace vantrel::testing

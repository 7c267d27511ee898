// Drive where the client put it: a mirrored My Drive (at the default place or one the user
// chose, read from the client's roots database), the drive letter of a mirrored My Drive, two
// accounts tied to their own folders, and the older macOS layouts; each path printed is the
// named item's and each address leads back to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kFolders = "https://drive.google.com/drive/folders/";
const std::string kFile = "https://drive.google.com/file/d/";
const std::string kMyDrive = "https://drive.google.com/drive/my-drive";
constexpr const char* kAccountA = "118020937151236541221";
constexpr const char* kAccountB = "104499132578200911356";

// A home for one binary: the client's DriveFS folder, the working folder {T}/cwd (where the
// simulated Windows build finds its drive letters), and the account databases; each account's
// My Drive holds Projects/plan.pdf and Projects/2024/ under its own ids ("<prefix>Projects").
class Home {
 public:
  explicit Home(sys::Platform platform) : home_(tmp_ / "home", platform) {
    make_dirs(tmp_ / "cwd");
  }

  // The account's database, its items' ids starting with `prefix`.
  void add_account(const std::string& account, const std::string& prefix,
                   const std::string& my_drive_title = "My Drive") {
    MetadataDb db(home_.account_db_path(account));
    const std::int64_t my_drive = db.add_folder("0AMyDrive" + prefix, my_drive_title);
    const std::int64_t projects = db.add_folder(prefix + "Projects", "Projects", my_drive);
    db.add_file(prefix + "Plan", "plan.pdf", projects, "application/pdf");
    db.add_folder(prefix + "Year", "2024", projects);
    db.add_folder(prefix + "Design", "設計", db.add_folder("0ATeam" + prefix, "Team"));
  }

  // A mirrored My Drive's contents at `folder`.
  void fill_my_drive(const std::string& folder) const {
    build_tree(folder, {"Projects/plan.pdf", "Projects/2024/"});
  }

  // The roots database recording mirror folders, each with its account.
  void record(const std::vector<std::pair<std::string, std::string>>& mirrors) const {
    RootPreferenceDb db(home_.drivefs_dir() + "/root_preference_sqlite.db");
    db.add_medium("stale", tmp_ / "old", "Google Drive");
    db.add_medium("disk", tmp_.path());
    for (const auto& [folder, account] : mirrors) {
      db.add_root({.media_id = "disk",
                   .root_path = folder.substr(tmp_.path().size() + 1),
                   .account = account,
                   .last_seen = folder});
    }
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args) const {
    RunOptions options;
    options.env = home_.env();
    options.env["VANTREL_FAKE_LOG"] = tmp_ / "fake.log";
    options.cwd = tmp_ / "cwd";
    return run_binary(binary, args, options);
  }

  std::string operator/(const std::string& relative) const { return tmp_ / relative; }
  const DriveHome& drive_home() const { return home_; }

 private:
  TempDir tmp_;
  DriveHome home_;
};

// A path, the address `--web` prints for it, and the path `--print-only` prints for that
// address (a file's folder).
struct WayBack {
  std::string path;
  std::string url;
  std::string back;
};

void check_both_ways(const Home& home, const Binary& binary, const std::vector<WayBack>& cases) {
  for (const WayBack& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult web = home.run(binary.path, {"--web", c.path});
    EXPECT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(web.out, c.url + "\n");
    EXPECT_EQ(web.err, "");
    const RunResult back = home.run(binary.path, {"--print-only", c.url});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, c.back + "\n");
    EXPECT_EQ(back.err, "") << "no note";
  }
}

// Cases for a mirrored My Drive at `mirror`, the first mount.
std::vector<WayBack> my_drive_cases(const std::string& mirror, const std::string& prefix) {
  const std::string projects = mirror + "/Projects";
  return {{mirror, kMyDrive, mirror},
          {projects, kFolders + prefix + "Projects", projects},
          {projects + "/2024", kFolders + prefix + "Year", projects + "/2024"},
          {projects + "/plan.pdf", kFile + prefix + "Plan/view", projects}};
}

TEST(MirroredMyDrive, AtTheDefaultPlaceBothWays) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    Home home(binary.platform);
    home.add_account(kAccountA, "1A");
    // Its own folders would have been taken for My Drive: Archive sorts before Projects.
    const std::string mirror = home / "home/My Drive";
    home.fill_my_drive(mirror);
    make_dirs(mirror + "/Archive");
    check_both_ways(home, binary, my_drive_cases(mirror, "1A"));
  }
}

TEST(MirroredMyDrive, AtAFolderTheRootsDatabaseRecords) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    Home home(binary.platform);
    home.add_account(kAccountA, "1A");
    const std::string mirror = home / "Sync/My Drive (u@example.com)";
    home.fill_my_drive(mirror);
    home.record({{mirror, kAccountA}});
    check_both_ways(home, binary, my_drive_cases(mirror, "1A"));
  }
}

TEST(MirroredMyDrive, TwoAccountsWithTheSamePathsEachOnItsOwnFolder) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    Home home(binary.platform);
    home.add_account(kAccountA, "1A");
    home.add_account(kAccountB, "1B", "マイドライブ");
    const std::string a = home / "Sync/A";
    const std::string b = home / "Sync/B";
    home.fill_my_drive(a);
    home.fill_my_drive(b);
    home.record({{a, kAccountA}, {b, kAccountB}});
    std::vector<WayBack> cases = my_drive_cases(a, "1A");
    // The second account's My Drive: the address of My Drive opens the first's.
    cases.push_back({b, kFolders + "0AMyDrive1B", b});
    cases.push_back({b + "/Projects", kFolders + "1BProjects", b + "/Projects"});
    cases.push_back({b + "/Projects/plan.pdf", kFile + "1BPlan/view", b + "/Projects"});
    check_both_ways(home, binary, cases);
  }
}

TEST(MirroredMyDrive, TheLetterOfAMirroredMyDriveHoldsTheSharedDrives) {
  if (on_windows()) GTEST_SKIP() << "simulated: the drive letter is a folder of the working one";
  const Binary& binary = kBinaries[2];
  Home home(binary.platform);
  home.add_account(kAccountA, "1A");
  const std::string mirror = home / "home/My Drive";
  home.fill_my_drive(mirror);
  build_tree(home / "cwd", {"G:/My Drive.lnk", "G:/Shared drives/Team/設計/", "G:/Other computers/",
                            "G:/.shortcut-targets-by-id/"});
  const std::string team = home / "cwd/G:/Shared drives/Team";
  std::vector<WayBack> cases = my_drive_cases(mirror, "1A");
  cases.push_back({team, kFolders + "0ATeam1A", team});
  cases.push_back({team + "/設計", kFolders + "1ADesign", team + "/設計"});
  check_both_ways(home, binary, cases);
}

TEST(MirroredMyDrive, OlderMacosVolumes) {
  const Binary& binary = kBinaries[1];
  Home home(binary.platform);
  home.add_account(kAccountA, "1A");
  home.add_account(kAccountB, "1B");
  // The first account at the first volume behind the link in the home folder, the second at
  // the volume named by its account folder.
  const std::string first = home / "home/Volumes/GoogleDrive";
  const std::string second = home / "home/Volumes/GoogleDrive-" + kAccountB;
  home.fill_my_drive(first + "/My Drive");
  home.fill_my_drive(second + "/My Drive");
  make_symlink(first, home / "home/Google Drive");
  std::vector<WayBack> cases = {
      {first + "/My Drive", kMyDrive, first + "/My Drive"},
      {first + "/My Drive/Projects", kFolders + "1AProjects", first + "/My Drive/Projects"},
      {second + "/My Drive/Projects", kFolders + "1BProjects", second + "/My Drive/Projects"},
  };
  check_both_ways(home, binary, cases);
}

TEST(MirroredMyDrive, VerboseAndDoctorSayWhereEachMountCameFrom) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    Home home(binary.platform);
    home.add_account(kAccountA, "1A");
    const std::string mirror = home / "Sync/Mine";
    home.fill_my_drive(mirror);
    home.record({{mirror, kAccountA}, {home / "Sync/Gone", kAccountB}});
    const std::string db = home.drive_home().drivefs_dir() + "/root_preference_sqlite.db";

    const RunResult verbose = home.run(binary.path, {"--verbose", "--print-only", kMyDrive});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, mirror + "\n");
    EXPECT_NE(verbose.err.find("使わなかった記録: \"" + db +
                               "（roots の行 2）\"（記録された"
                               "フォルダがありません: " +
                               home / "Sync/Gone" + "）"),
              std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("マウント 1: \"" + mirror +
                               "\"（ミラー（マイドライブそのもの）、"
                               "アカウント " +
                               kAccountA + "、記録: " + db + "（roots の行 1）"),
              std::string::npos)
        << verbose.err;

    const RunResult doctor = home.run(binary.path, {"--doctor"});
    EXPECT_NE(doctor.out.find("Drive のマウント: OK（" + mirror +
                              "、ミラー（マイドライブそのも"
                              "の）、アカウント " +
                              kAccountA),
              std::string::npos)
        << doctor.out;
    EXPECT_NE(doctor.out.find("Drive の記録: 使いません（" + db +
                              "（roots の行 2）: 記録された"
                              "フォルダがありません"),
              std::string::npos)
        << doctor.out;
    EXPECT_NE(doctor.out.find("このアカウントのマウント " + mirror), std::string::npos)
        << doctor.out;
  }
}

}  // namespace
}  // namespace vantrel::testing

// vantrel.exe finding Drive where the client's own records put it: the registry's per-account
// mount points and DefaultMountPoint (written with `reg add` in the tests' Wine prefix), and
// the roots database of a mirrored My Drive beside the account folders.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e-windows/windows_run.h"
#include "support/drivefs_registry.h"
#include "support/metadata_fixture.h"
#include "support/test_drive.h"
#include "support/testing.h"
#include "vantrel/json.h"

namespace vantrel::testing {
namespace {

// The mounts that take the records in arrive on another branch; until then these tests skip.
constexpr bool kRecordsLanded = true;

constexpr const char* kMyDriveUrl = "https://drive.google.com/drive/my-drive";
constexpr const char* kFolderUrl = "https://drive.google.com/drive/folders/";
// Account folders are named by long numbers, as the client names them.
constexpr const char* kAccountA = "110491674870980670478";
constexpr const char* kAccountB = "114170809176153935306";

// `PerAccountPreferences` as the client writes it: per account its mount point, or none.
std::string per_account_preferences(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& accounts) {
  std::string json = "{\"per_account_preferences\":[";
  for (size_t i = 0; i < accounts.size(); ++i) {
    const auto& [account, mount] = accounts[i];
    json += std::string(i ? "," : "") + "{\"key\":" + json::json_string(account) + ",\"value\":{";
    if (mount) json += "\"mount_point_path\":" + json::json_string(*mount) + ",";
    json += "\"machine_root_doc_id\":\"1AAA" + std::to_string(i) + "\"}}";
  }
  return json + "]}";
}

// The client's roots database at `path` (WAL, as while the client runs), its tables as the
// client makes them, holding the rows `rows` inserts.
void write_roots_db(const std::string& path, const std::string& rows) {
  make_dirs(path.substr(0, path.find_last_of('\\')));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  const std::string sql =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE media (media_id TEXT PRIMARY KEY, name TEXT NOT NULL,"
      " last_mount_point TEXT NOT NULL, fs_type INTEGER NOT NULL, device_type INTEGER NOT NULL,"
      " capacity INTEGER NOT NULL, ignored BOOL NOT NULL);"
      "CREATE TABLE max_ids (id_type TEXT PRIMARY KEY, value INTEGER NOT NULL);"
      "CREATE TABLE roots (root_id INTEGER PRIMARY KEY, metadata BLOB, media_id TEXT NOT NULL,"
      " title TEXT NOT NULL, root_path TEXT NOT NULL, account_token TEXT NOT NULL,"
      " sync_type INTEGER NOT NULL, destination INTEGER NOT NULL, medium INTEGER NOT NULL,"
      " state INTEGER NOT NULL, one_shot BOOL NOT NULL, is_my_drive BOOL NOT NULL,"
      " doc_id TEXT NOT NULL, last_seen_absolute_path TEXT NOT NULL,"
      " UNIQUE (media_id, root_path, destination));" +
      rows;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class WindowsRecords : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string profile = tmp / "Users\\me";
  const DriveFsRegistry registry;

  void SetUp() override {
    if (!kRecordsLanded) GTEST_SKIP() << "enable once the mounts take the records in";
    make_dirs(profile);
  }

  std::string drivefs() const { return profile + "\\AppData\\Local\\Google\\DriveFS"; }

  // An account's metadata database holding My Drive and the folders `chain` below it, each
  // named by its id; returns nothing, the ids are the test's.
  void add_account(const std::string& account,
                   const std::vector<std::pair<std::string, std::string>>& chain) const {
    MetadataDb db(drivefs() + "\\" + account + "\\metadata_sqlite_db");
    std::int64_t parent = db.add_folder("root" + account, "My Drive");
    for (const auto& [id, title] : chain) parent = db.add_folder(id, title, parent);
  }

  RunResult run(const std::vector<std::string>& args) const {
    return run_vantrel(args, windows_env(profile), tmp.path());
  }

  // The run's one line of output, with status 0 and nothing on standard error.
  void expect_prints(const std::vector<std::string>& args, const std::string& out) const {
    SCOPED_TRACE(args.back());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_EQ(r.err, "");
  }
};

// A moved letter comes before a letter found by its shape; two accounts with the same folders
// open each item under its own account's letter, and each path answers its own item; a folder
// mount serves as a letter does.
TEST_F(WindowsRecords, EachAccountOnTheMountItsPreferencesName) {
  const TestDrive g(0);
  const TestDrive h(1);
  if (!g.usable() || !h.usable()) GTEST_SKIP() << "needs the test drive letters G and H";
  const std::string report = "My Drive\\Projects\\Report";
  make_dirs(g / report);
  make_dirs(h / report);
  add_account(kAccountA, {{"1ProjectsA", "Projects"}, {"1ReportA", "Report"}});

  registry.set(kDriveFsUserKey, "PerAccountPreferences",
               per_account_preferences({{kAccountA, "H"}}));
  expect_prints({"--print-only", kMyDriveUrl}, h / "My Drive");

  add_account(kAccountB, {{"1ProjectsB", "Projects"}, {"1ReportB", "Report"}});
  registry.set(kDriveFsUserKey, "PerAccountPreferences",
               per_account_preferences({{kAccountA, "H"}, {kAccountB, "G"}}));
  struct Case {
    std::string id;
    std::string path;
  };
  const Case kCases[] = {{"1ReportA", h / report}, {"1ReportB", g / report}};
  for (const Case& c : kCases) {
    expect_prints({"--print-only", kFolderUrl + c.id}, c.path);
    expect_prints({"--web", c.path}, kFolderUrl + c.id);
  }

  const std::string mount = tmp / "Drive mount";
  make_dirs(mount + "\\" + report);
  remove_all(h / "My Drive");
  registry.set(kDriveFsUserKey, "PerAccountPreferences",
               per_account_preferences({{kAccountA, mount}, {kAccountB, "G"}}));
  expect_prints({"--print-only", kMyDriveUrl}, mount + "\\My Drive");
  expect_prints({"--print-only", std::string(kFolderUrl) + "1ReportA"}, mount + "\\" + report);
}

// DefaultMountPoint, the policy's before the user's, with its variables expanded from the
// run's environment; a malformed PerAccountPreferences beside it is skipped, said with
// --verbose, and fails nothing.
TEST_F(WindowsRecords, DefaultMountPointAndAMalformedValue) {
  make_dirs(profile + "\\Drive\\My Drive");
  make_dirs(profile + "\\Policy drive\\My Drive");
  registry.set(kDriveFsUserKey, "DefaultMountPoint", "%USERPROFILE%\\Drive");
  expect_prints({"--print-only", kMyDriveUrl}, profile + "\\Drive\\My Drive");

  registry.set(kDriveFsPolicyKey, "DefaultMountPoint", "~\\Policy drive");
  registry.set(kDriveFsUserKey, "PerAccountPreferences", "{\"per_account_preferences\":[{");
  const RunResult r = run({"--print-only", "--verbose", kMyDriveUrl});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, profile + "\\Policy drive\\My Drive\n");
  // The value's name, then the reason.
  EXPECT_NE(r.err.find("PerAccountPreferences\"（JSON として読めません）"), std::string::npos)
      << r.err;
}

// Mirror mode: My Drive is the folder the roots database names (in the `\\?\` form the client
// records), and the letter holds only the link "My Drive.lnk", the shortcut targets and the
// shared drives, which stay reachable there.
TEST_F(WindowsRecords, MirroredMyDriveFromTheRootsDatabase) {
  const TestDrive g(0);
  if (!g.usable()) GTEST_SKIP() << "needs the test drive letter G";
  const std::string mirror = tmp / "My Drive (user@example.com)";
  make_dirs(mirror + "\\Notes");
  write_file(g / "My Drive.lnk", "L");
  make_dirs(g / ".shortcut-targets-by-id");
  make_dirs(g / "Shared drives\\Team\\Plans");
  {
    MetadataDb db(drivefs() + "\\" + kAccountA + "\\metadata_sqlite_db");
    const std::int64_t root = db.add_folder("rootA", "My Drive");
    db.add_folder("1NotesId", "Notes", root);
    const std::int64_t team = db.add_folder("0ATeamId", "Team");
    db.add_folder("1PlansId", "Plans", team);
  }
  ASSERT_EQ(mirror.substr(0, 3), "C:\\") << "the fixture's root_path is relative to C:";
  write_roots_db(drivefs() + "\\root_preference_sqlite.db",
                 "INSERT INTO media VALUES ('m-c', 'Local Disk', 'C:\\', 1, 1, 0, 0),"
                 " ('m-g1', 'Google Drive', 'G:\\', 2, 2, 0, 0),"
                 " ('m-g2', 'Google Drive', 'G:\\', 2, 2, 0, 0);"
                 "INSERT INTO roots VALUES (1, NULL, 'm-c', 'My Drive (user@example.com)', '" +
                     mirror.substr(3) + "', '" + kAccountA +
                     "', 1, 1, 1, 1, 0, 1, 'rootA', '\\\\?\\" + mirror + "');");

  expect_prints({"--print-only", kMyDriveUrl}, mirror);
  expect_prints({"--print-only", std::string(kFolderUrl) + "1NotesId"}, mirror + "\\Notes");
  expect_prints({"--print-only", std::string(kFolderUrl) + "1PlansId"},
                g / "Shared drives\\Team\\Plans");
  expect_prints({"--web", mirror + "\\Notes"}, std::string(kFolderUrl) + "1NotesId");
  expect_prints({"--web", mirror}, kMyDriveUrl);
}

}  // namespace
}  // namespace vantrel::testing

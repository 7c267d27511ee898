#include "vantrel/resolve/client_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/wsl.h"

namespace vantrel::resolve {
namespace {

using vantrel::testing::build_tree;
using vantrel::testing::DriveHome;
using vantrel::testing::Journal;
using vantrel::testing::RootPreferenceDb;
using vantrel::testing::TempDir;
using Root = RootPreferenceDb::Root;

// `text` with every "{T}" replaced by the temporary folder.
std::string expand(const TempDir& tmp, std::string text) {
  for (size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
    text.replace(at, 3, tmp.path());
  }
  return text;
}

struct ExpectedPlace {
  std::string path;  // "{T}" for the temporary folder
  std::string account;
};

TEST(ReadRootPreferences, MirrorFoldersOfTheRootsTable) {
  struct Case {
    const char* name;
    std::vector<std::string> tree;  // below {T}
    // Fills the database at {T}/roots.db; `t` is the temporary folder.
    std::function<void(RootPreferenceDb&, const std::string& t)> fill;
    std::vector<ExpectedPlace> places;
    std::vector<std::string> skipped;  // the reasons' beginnings, in order
  };
  const Case kCases[] = {
      {"the last seen path in the client's long form, tied to its account",
       {"Users/u/My Drive (u@example.com)/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("m1", t);
         db.add_root({.media_id = "m1",
                      .root_path = "Users/u/My Drive (u@example.com)",
                      .account = "114170809176153935306",
                      .last_seen = "\\\\?\\" + t + "/Users/u/My Drive (u@example.com)"});
       },
       {{"{T}/Users/u/My Drive (u@example.com)", "114170809176153935306"}},
       {}},
      {"no last seen path: the root path under the medium's mount point",
       {"Users/u/Mirror/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("m1", t);
         db.add_root({.media_id = "m1", .root_path = "Users/u/Mirror", .account = "7"});
       },
       {{"{T}/Users/u/Mirror", "7"}},
       {}},
      {"a last seen path that is gone: the medium's path where it still is",
       {"Users/u/Mirror/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("m1", t);
         db.add_root({.media_id = "m1",
                      .root_path = "Users/u/Mirror",
                      .account = "7",
                      .last_seen = t + "/Old/Mirror"});
       },
       {{"{T}/Users/u/Mirror", "7"}},
       {}},
      {"stale media rows: the root's own medium counts, not the others or their number",
       {"new/Mirror/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("stale1", t + "/old", "Google Drive");
         db.add_medium("stale2", t + "/old", "Google Drive");
         db.add_medium("m3", t + "/new");
         db.add_root({.media_id = "m3", .root_path = "Mirror", .account = "7"});
       },
       {{"{T}/new/Mirror", "7"}},
       {}},
      {"backed-up folders are no mirror folders; two accounts' mirrors in row order",
       {"Study/", "A/", "B/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("m1", t);
         db.add_root({.media_id = "m1",
                      .root_path = "Study",
                      .account = "1",
                      .last_seen = t + "/Study",
                      .is_my_drive = false,
                      .title = "Study"});
         db.add_root({.media_id = "m1", .root_path = "B", .account = "2", .last_seen = t + "/B"});
         db.add_root({.media_id = "m1", .root_path = "A", .account = "1", .last_seen = t + "/A"});
       },
       {{"{T}/B", "2"}, {"{T}/A", "1"}},
       {}},
      {"a recorded folder that is missing is skipped, the others stay",
       {"A/"},
       [](RootPreferenceDb& db, const std::string& t) {
         db.add_medium("m1", t);
         db.add_root({.media_id = "m1", .root_path = "Gone", .account = "1"});
         db.add_root({.media_id = "m1", .root_path = "A", .account = "2"});
       },
       {{"{T}/A", "2"}},
       {"記録されたフォルダがありません: "}},
      {"a row naming no place at all",
       {},
       [](RootPreferenceDb& db, const std::string&) {
         db.add_root({.media_id = "unknown", .root_path = "A", .account = "1"});
       },
       {},
       {"フォルダの場所が記録されていません"}},
      {"a roots table without the column telling a mirror",
       {},
       [](RootPreferenceDb& db, const std::string&) {
         db.exec(
             "DROP TABLE roots; CREATE TABLE roots (root_id INTEGER PRIMARY KEY, "
             "account_token TEXT)");
       },
       {},
       {"roots 表に必要な列がありません: is_my_drive"}},
      {"no last seen column and no media table: the root path has nothing to stand on",
       {"A/"},
       [](RootPreferenceDb& db, const std::string&) {
         db.exec(
             "DROP TABLE media; DROP TABLE roots; CREATE TABLE roots (root_id INTEGER "
             "PRIMARY KEY, media_id TEXT, root_path TEXT, account_token TEXT, is_my_drive "
             "BOOL); INSERT INTO roots VALUES (1, 'm1', 'A', '1', 1)");
       },
       {},
       {"フォルダの場所が記録されていません"}},
      {"no roots table",
       {},
       [](RootPreferenceDb& db, const std::string&) { db.exec("DROP TABLE roots"); },
       {},
       {"roots 表に必要な列がありません: is_my_drive"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    build_tree(tmp.path(), c.tree);
    const std::string db_path = tmp / "roots.db";
    {
      RootPreferenceDb db(db_path);
      c.fill(db, tmp.path());
    }
    ClientRecords records;
    _read_root_preferences(db_path, records);
    ASSERT_EQ(records.places.size(), c.places.size());
    for (size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_TRUE(sys::same_path(records.places[i].path, expand(tmp, c.places[i].path)))
          << records.places[i].path;
      EXPECT_EQ(records.places[i].kind, PlaceKind::mirror_folder);
      EXPECT_EQ(records.places[i].account, c.places[i].account);
      EXPECT_TRUE(records.places[i].source.starts_with(db_path)) << records.places[i].source;
    }
    ASSERT_EQ(records.skipped.size(), c.skipped.size());
    for (size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_EQ(records.skipped[i].source.substr(0, db_path.size()), db_path);
      EXPECT_TRUE(records.skipped[i].reason.starts_with(c.skipped[i])) << records.skipped[i].reason;
    }
  }
}

TEST(ReadRootPreferences, FilesThatAreNoRecordAreSkippedOrSilent) {
  struct Case {
    const char* name;
    std::string content;  // of {T}/roots.db
    bool skipped;
  };
  const Case kCases[] = {
      {"an empty file: the client recorded nothing yet", "", false},
      {"a file that is no database", "this is not SQLite, not at all, just some text\n", true},
      {"a missing file", "<missing>", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string db_path = tmp / "roots.db";
    if (c.content != "<missing>") vantrel::testing::write_file(db_path, c.content);
    ClientRecords records;
    _read_root_preferences(db_path, records);
    EXPECT_TRUE(records.places.empty());
    ASSERT_EQ(records.skipped.size(), c.skipped ? 1u : 0u);
    if (c.skipped) {
      EXPECT_TRUE(records.skipped[0].reason.starts_with("読めません: "));
    }
  }
}

TEST(ReadClientRecords, ReadsTheRootsDatabaseBesideTheAccountFolders) {
  TempDir tmp;
  DriveHome home(tmp / "home");
  const vantrel::testing::ScopedEnv env = vantrel::testing::use_home(home.home());
  build_tree(tmp.path(), {"mirror/"});
  {
    RootPreferenceDb db(home.drivefs_dir() + "/root_preference_sqlite.db", Journal::wal_open);
    db.add_medium("m1", tmp.path());
    db.add_root({.media_id = "m1", .root_path = "mirror", .account = "42"});
  }
  EXPECT_TRUE(sys::same_path(drivefs_dir(), home.drivefs_dir()));
  const ClientRecords records = read_client_records();
  ASSERT_EQ(records.places.size(), 1u);
  EXPECT_TRUE(sys::same_path(records.places[0].path, tmp / "mirror"));
  EXPECT_EQ(records.places[0].account, "42");
  EXPECT_TRUE(records.skipped.empty());
}

// Linux under Windows: a C: drive mounted at {T}/c holding the users' profiles; the roots
// database records Windows paths, made Linux ones through the mounted letters (C: only).
TEST(WindowsRecords, ProfilesOnCAndTheirRootsDatabasesInLinuxPaths) {
  if (vantrel::testing::on_windows()) GTEST_SKIP() << "Linux paths of a Windows drive";
  TempDir tmp;
  const std::string c = tmp / "c";
  const std::string drivefs = "/AppData/Local/Google/DriveFS/";
  build_tree(c + "/Users",
             {"Public" + drivefs + "1/metadata_sqlite_db", "Default" + drivefs, "Default User/",
              "all users/", "desktop.ini", "me" + drivefs + "42/metadata_sqlite_db",
              "me/My Drive (me@example.com)/Projects/", "nodrive/Documents/",
              "you" + drivefs + "7/metadata_sqlite_db"});
  {
    RootPreferenceDb db(c + "/Users/me" + drivefs + "root_preference_sqlite.db");
    db.add_medium("c", "C:\\");
    db.add_medium("d", "D:\\");
    db.add_root({.media_id = "c",
                 .root_path = "Users\\me\\My Drive (me@example.com)",
                 .account = "42",
                 .last_seen = "\\\\?\\C:\\Users\\me\\My Drive (me@example.com)"});
    db.add_root({.media_id = "d", .root_path = "My Drive", .account = "7"});
    db.add_root({.media_id = "c",
                 .root_path = "",
                 .account = "8",
                 .last_seen = "\\\\?\\UNC\\server\\share\\My Drive"});
  }
  const WindowsProfiles profiles = _profiles_on(c);
  EXPECT_EQ(profiles.users, c + "/Users");
  std::vector<std::string> seen;
  for (const WindowsProfile& profile : profiles.profiles) {
    seen.push_back(profile.user + " " + profile.drivefs);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "me " + c + "/Users/me/AppData/Local/Google/DriveFS", "nodrive ",
                      "you " + c + "/Users/you/AppData/Local/Google/DriveFS"}));

  const std::vector<sys::WindowsDriveMount> drives = {{'C', c}};
  const ClientRecords records = _read_windows_records(
      profiles, [&](std::string_view path) { return sys::_linux_path_in(drives, path); });
  ASSERT_EQ(records.places.size(), 1u);
  EXPECT_EQ(records.places[0].path, c + "/Users/me/My Drive (me@example.com)");
  EXPECT_EQ(records.places[0].kind, PlaceKind::mirror_folder);
  EXPECT_EQ(records.places[0].account, "42");
  ASSERT_EQ(records.skipped.size(), 2u);
  EXPECT_EQ(records.skipped[0].unmounted_letter, 'D');
  EXPECT_NE(records.skipped[0].reason.find("D: が WSL にマウントされていません"),
            std::string::npos);
  EXPECT_NE(records.skipped[0].reason.find(sys::mount_command('D')), std::string::npos);
  EXPECT_EQ(records.skipped[1].unmounted_letter, 0);
  EXPECT_EQ(records.skipped[1].reason, "WSL からは見えない場所です: \\\\server\\share\\My Drive");
}

}  // namespace
}  // namespace vantrel::resolve

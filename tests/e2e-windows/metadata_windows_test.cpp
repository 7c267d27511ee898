// vantrel.exe resolving items through the client's metadata databases on Windows: databases
// under LOCALAPPDATA (here below a Japanese user name, so the database URI carries Japanese
// text), roots in the user profile and on a drive letter.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "e2e-windows/windows_run.h"
#include "support/test_drive.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

// The metadata lookup arrives on another branch; until then item addresses end in S4.
constexpr bool kMetadataLanded = true;

// One row of `items`; `parent` 0 for none.
struct Item {
  const char* id;
  int stable_id;
  int parent;
  const char* title;
  bool folder = true;
  bool tombstone = false;
};

// A metadata database with the client's two tables, holding `items`.
void write_metadata_db(const std::string& path, const std::vector<Item>& items) {
  make_dirs(path.substr(0, path.find_last_of('\\')));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  std::string sql =
      "CREATE TABLE items (id TEXT, stable_id INTEGER PRIMARY KEY, is_folder INTEGER,"
      " is_tombstone INTEGER, local_title TEXT);"
      "CREATE TABLE stable_parents (item_stable_id INTEGER, parent_stable_id INTEGER);";
  for (const Item& item : items) {
    sql += "INSERT INTO items VALUES ('" + std::string(item.id) + "', " +
           std::to_string(item.stable_id) + ", " + (item.folder ? "1" : "0") + ", " +
           (item.tombstone ? "1" : "0") + ", '" + item.title + "');";
    if (item.parent != 0) {
      sql += "INSERT INTO stable_parents VALUES (" + std::to_string(item.stable_id) + ", " +
             std::to_string(item.parent) + ");";
    }
  }
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class WindowsMetadata : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string profile = tmp / "Users\\山田 太郎";
  void SetUp() override {
    if (!kMetadataLanded) GTEST_SKIP() << "enable once the metadata lookup is merged";
    write_metadata_db(profile + "\\AppData\\Local\\Google\\DriveFS\\1234\\metadata_sqlite_db",
                      {{"rootid", 1, 0, "マイドライブ"},
                       {"1FolderId", 2, 1, "Projects"},
                       {"1FileId", 3, 2, "報告書.txt", false},
                       {"1GoneId", 4, 1, "Old", true, true}});
  }
};

TEST_F(WindowsMetadata, ResolvesUnderProfileAndDriveLetterRoots) {
  TestDrive drive;
  struct Case {
    const char* name;
    std::string root;  // holds マイドライブ\Projects\報告書.txt
    bool needs_drive;
  };
  const Case kCases[] = {
      {"profile", profile + "\\Google Drive", false},
      {"drive letter", drive.usable() ? drive.root() : "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_drive && !drive.usable()) continue;
    const std::string projects =
        c.root + (c.root.back() == '\\' ? "" : "\\") + "マイドライブ\\Projects";
    write_file(projects + "\\報告書.txt", "x");
    struct Address {
      std::string url, out;
    };
    const Address kAddresses[] = {
        {"https://drive.google.com/drive/folders/1FolderId", projects},
        {"https://drive.google.com/file/d/1FileId/view", projects},
    };
    for (const Address& a : kAddresses) {
      SCOPED_TRACE(a.url);
      const RunResult r = run_vantrel({"--print-only", a.url}, windows_env(profile), tmp.path());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, a.out + "\n");
    }
    remove_all(c.root + (c.root.back() == '\\' ? "" : "\\") + "マイドライブ");
  }
}

TEST_F(WindowsMetadata, DeletedItemAndUnreadableDatabases) {
  make_dirs(profile + "\\Google Drive\\マイドライブ");
  RunResult r = run_vantrel({"--print-only", "https://drive.google.com/drive/folders/1GoneId"},
                            windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 5), "[S8] ");

  write_file(profile + "\\AppData\\Local\\Google\\DriveFS\\1234\\metadata_sqlite_db",
             "not a database");
  r = run_vantrel({"--print-only", "https://drive.google.com/drive/folders/1FolderId"},
                  windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 5), "[S9] ");
}

}  // namespace
}  // namespace vantrel::testing

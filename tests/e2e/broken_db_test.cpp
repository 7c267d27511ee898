// Broken metadata databases through the built binary: each ends with its documented line and
// status, and leaves every file of the client's folder exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/snapshot.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "118020937151236541221";
const std::string kAddress = "https://drive.google.com/drive/folders/1FolderB";
const std::string kS9 = "[S9] Drive メタデータを読めませんでした（Drive 再起動後に再試行）: ";
const std::string kS8 = "[S8] このアイテムは削除済み、またはアクセスできません。\n";
const std::string kS4 =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";

// A database made of raw SQL, for schemas the client never writes.
void make_raw_db(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error == nullptr ? "" : error;
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The item 1FolderB at My Drive/A/B, in the client's schema.
void make_good_db(const std::string& path, Journal journal) {
  MetadataDb db(path, journal);
  const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
  db.add_folder("1FolderB", "B", db.add_folder("1FolderA", "A", top));
}

// A home with one mount whose My Drive holds the folder A/`leaf`, the path of its account's
// database, and the options that run a binary in it.
struct OneAccount {
  explicit OneAccount(const std::string& leaf)
      : home(tmp / "home", sys::Platform::other),
        root(home.add_mount("a@example.com")),
        db(home.account_db_path(kAccount)) {
    make_dirs(root + "/My Drive/A/" + leaf);
  }
  RunOptions options() const {
    RunOptions options;
    options.env = home.env();
    options.cwd = tmp.path();
    return options;
  }

  TempDir tmp;
  DriveHome home;
  std::string root;
  std::string db;
};

TEST(BrokenDatabase, EachEndsAsDocumentedAndNothingIsWritten) {
  struct Case {
    const char* label;
    std::function<void(const std::string& db)> make;
    int status;
    std::string err;
    bool found = false;  // the path is printed
  };
  const Case kCases[] = {
      {"not a database", [](const std::string& db) { write_file(db, std::string(8192, 'x')); }, 1,
       kS9 + "file is not a database\n"},
      {"truncated",
       [](const std::string& db) {
         make_good_db(db, Journal::rollback);
         fs::resize_file(db, fs::file_size(db) / 2);
       },
       1, kS9 + "database disk image is malformed\n"},
      {"header only",
       [](const std::string& db) {
         make_good_db(db, Journal::rollback);
         fs::resize_file(db, 100);
       },
       1, kS9 + "database disk image is malformed\n"},
      {"tables missing", [](const std::string& db) { make_raw_db(db, "CREATE TABLE other (x);"); },
       1, kS9 + "no such table: items\n"},
      {"local_title missing",
       [](const std::string& db) {
         make_raw_db(db,
                     "CREATE TABLE items (stable_id INTEGER PRIMARY KEY, id TEXT, is_folder, "
                     "is_tombstone);"
                     "CREATE TABLE stable_parents (item_stable_id, parent_stable_id);"
                     "INSERT INTO items VALUES (7, '1FolderB', 1, 0);");
       },
       1, kS4},
      {"stable_parents missing",
       [](const std::string& db) {
         make_raw_db(db,
                     "CREATE TABLE items (stable_id INTEGER PRIMARY KEY, id TEXT, is_folder, "
                     "is_tombstone, local_title);"
                     "INSERT INTO items VALUES (7, '1FolderB', 1, 0, 'B');");
       },
       1, kS4},
      {"stable_id of the wrong type",
       [](const std::string& db) {
         make_raw_db(db,
                     "CREATE TABLE items (stable_id, id TEXT, is_folder, is_tombstone, "
                     "local_title);"
                     "CREATE TABLE stable_parents (item_stable_id, parent_stable_id);"
                     "INSERT INTO items VALUES ('seven', '1FolderB', 1, 0, 'B');");
       },
       1, kS4},
      {"tombstone stored as text",
       [](const std::string& db) {
         make_raw_db(db,
                     "CREATE TABLE items (stable_id, id TEXT, is_folder, is_tombstone, "
                     "local_title);"
                     "CREATE TABLE stable_parents (item_stable_id, parent_stable_id);"
                     "INSERT INTO items VALUES (7, '1FolderB', 1, '1', 'B');");
       },
       1, kS8},
      {"titles stored as numbers and blobs",
       [](const std::string& db) {
         make_raw_db(db,
                     "CREATE TABLE items (stable_id, id TEXT, is_folder, is_tombstone, "
                     "local_title);"
                     "CREATE TABLE stable_parents (item_stable_id, parent_stable_id);"
                     "INSERT INTO items VALUES (1, 'root', 1, 0, 'My Drive');"
                     "INSERT INTO items VALUES (2, 'a', 1, 0, CAST('A' AS BLOB));"
                     "INSERT INTO items VALUES (7, '1FolderB', 1, 0, 42);"
                     "INSERT INTO stable_parents VALUES (7, 2), (2, 1);");
       },
       0, "", true},
      {"zero bytes", [](const std::string& db) { write_file(db, ""); }, 1,
       kS9 + "no such table: items\n"},
      {"a folder of that name", [](const std::string& db) { make_dirs(db); }, 1,
       kS9 + "disk I/O error\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const OneAccount account("42");
    c.make(account.db);
    const auto before = tree_snapshot(account.home.drivefs_dir());

    const RunResult run = run_binary(kVantrel, {"--print-only", kAddress}, account.options());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out,
              c.found ? fs::canonical(account.root + "/My Drive/A/42").string() + "\n" : "");
    EXPECT_EQ(tree_snapshot(account.home.drivefs_dir()), before);
  }
}

// `path` replaced by a FIFO, which no process ever writes: opening it to read would wait for
// ever.
void make_fifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A FIFO in the place of the database or of one of its side files: every way in reports the
// database as unusable, as it does the others, and none waits.
TEST(BrokenDatabase, AFifoInItsPlaceIsReportedAndNeverWaitedOn) {
  if (on_windows()) GTEST_SKIP() << "no FIFOs in a folder on Windows";
  const std::string kUnopenable = "unable to open database file";
  struct Place {
    const char* label;
    std::function<void(const std::string& db)> make;
    std::string message;  // SQLite's
  };
  const Place kPlaces[] = {
      {"the database", [](const std::string& db) { make_fifo(db); }, kUnopenable},
      // A journal beside the database may need rolling back, which a reader cannot do.
      {"its -journal",
       [](const std::string& db) {
         make_good_db(db, Journal::rollback);
         make_fifo(db + "-journal");
       },
       "attempt to write a readonly database"},
      {"its -wal",
       [](const std::string& db) {
         make_good_db(db, Journal::wal_open);
         make_fifo(db + "-wal");
       },
       kUnopenable},
      {"its -shm",
       [](const std::string& db) {
         make_good_db(db, Journal::wal_open);
         make_fifo(db + "-shm");
       },
       kUnopenable},
  };
  // Each way in, run in the home, and what it shows of the unusable database.
  struct Way {
    const char* label;
    std::function<RunResult(const std::string& root, RunOptions options)> run;
    std::function<std::string(const RunResult& run, const std::string& log)> shows;
    int status;
    std::string expected;  // {msg}: SQLite's message; {db}: the database; {path}: the folder
  };
  const std::string frame_request = [] {
    const std::string json = "{\"url\": \"" + kAddress + "\", \"open\": \"none\"}";
    std::string out(4, '\0');
    out[0] = static_cast<char>(json.size());
    return out + json;
  }();
  const Way kWays[] = {
      {"--print-only",
       [](const std::string&, RunOptions options) {
         return run_binary(kVantrel, {"--print-only", kAddress}, options);
       },
       [](const RunResult& run, const std::string&) { return run.err; }, 1, kS9 + "{msg}\n"},
      {"--web",
       [](const std::string& root, RunOptions options) {
         return run_binary(kVantrel, {"--web", root + "/My Drive/A/B"}, options);
       },
       [](const RunResult& run, const std::string&) { return run.err; }, 1, kS9 + "{msg}\n"},
      // A database that cannot be read is a warning while the client is not running.
      {"--doctor",
       [](const std::string&, RunOptions options) {
         return run_binary(kVantrel, {"--doctor"}, options);
       },
       [&](const RunResult& run, const std::string&) {
         const size_t at = run.out.find("読めません（");
         return at == std::string::npos ? run.out : run.out.substr(at, run.out.find('\n', at) - at);
       },
       0,
       "読めません（{db}: {msg}）。Google Drive for Desktop を終了して起動し直してから、もう一度確"
       "かめてください"},
      {"the file manager's copy",
       [](const std::string& root, RunOptions options) {
         return run_binary(kVantrelLink, {"--copy-web", "--", root + "/My Drive/A/B"}, options);
       },
       [](const RunResult&, const std::string& log) {
         for (const FakeCall& call : read_fake_log(log)) {
           if (call.front() == "notify-send") return call.back();
         }
         return std::string("(no notification)");
       },
       1, "[S9] {path}: Drive メタデータを読めませんでした（Drive 再起動後に再試行）: {msg}"},
      {"the browser host",
       [&](const std::string&, RunOptions options) {
         options.stdin_text = frame_request;
         return run_binary(kBrowserHost, {}, options);
       },
       [](const RunResult& run, const std::string&) { return run.out.substr(4); }, 1,
       "{\"ok\": false, \"code\": \"S9\", \"message\": \"Drive "
       "メタデータを読めませんでした（Drive 再起動後に再試行）: {msg}\"}"},
  };
  for (const Place& place : kPlaces) {
    for (const Way& way : kWays) {
      SCOPED_TRACE(std::string(place.label) + ", " + way.label);
      const OneAccount account("B");
      place.make(account.db);
      RunOptions options = account.options();
      options.env["PATH"] = fake_path();
      options.env["VANTREL_FAKE_LOG"] = account.tmp / "fake.log";
      const RunResult run = way.run(account.root, options);
      EXPECT_EQ(run.status, way.status) << run.out << run.err;
      std::string expected = way.expected;
      for (const auto& [key, value] : {std::pair<std::string, std::string>{"{msg}", place.message},
                                       {"{db}", account.db},
                                       {"{path}", account.root + "/My Drive/A/B"}}) {
        if (const size_t at = expected.find(key); at != std::string::npos) {
          expected.replace(at, key.size(), value);
        }
      }
      EXPECT_EQ(way.shows(run, account.tmp / "fake.log"), expected);
    }
  }
}

// Another process holds the write lock past the five-second wait: S9, and the database and
// its folder stay as they were. The snapshots are taken outside the lock: reading the file
// here would drop this process's lock on it.
TEST(BrokenDatabase, LockedByAnotherProcess) {
  const OneAccount account("B");
  make_good_db(account.db, Journal::rollback);
  const auto before = tree_snapshot(account.home.drivefs_dir());

  RunResult run;
  {
    MetadataDb client(account.db, Journal::rollback);
    client.exec("BEGIN EXCLUSIVE");
    client.exec("UPDATE items SET starred = 1");
    run = run_binary(kVantrel, {"--print-only", kAddress}, account.options());
    client.exec("ROLLBACK");
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kS9 + "database is locked\n");
  EXPECT_EQ(tree_snapshot(account.home.drivefs_dir()), before);
}

}  // namespace
}  // namespace vantrel::testing

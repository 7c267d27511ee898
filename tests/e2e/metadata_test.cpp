/*
 * Runs the vantrel binary against fixture homes whose metadata database places folder id 1FolderB
 * at My Drive/A/B, and checks four things: resolution from each platform's DriveFS folder, reading
 * a WAL database while another connection holds an uncommitted write, giving up on an exclusive
 * lock after a bounded wait, and leaving the database files untouched. Layout builds the home, the
 * mount, the database and the target folder on disk. _snapshot records the account folder before
 * and after a run so the two can be compared. Each case makes its own TempDir, so no state carries
 * between runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Account id whose metadata database Layout creates and fills.
constexpr const char* kAccount = "118020937151236541221";
const std::string kAddress = "https://drive.google.com/drive/folders/1FolderB";

// The env map is moved into the options. cwd stays "/" unless a test passes its temporary folder.
RunOptions _options(std::map<std::string, std::string> env, const std::string& cwd = "/") {
  RunOptions options;
  options.env = std::move(env);
  options.cwd = cwd;
  return options;
}

// A home with one mount root and a database holding My Drive/A/B (id 1FolderB).
struct Layout {
  DriveHome home;
  std::string root;
  std::string expected;
  std::string db_path;

  // Members are initialized in declaration order. root needs home, expected needs root, and
  // db_path needs home, so reordering the fields would break this list.
  Layout(const std::string& home_path, sys::Platform platform, Journal journal)
      : home(home_path, platform),
        root(home.add_mount("a@example.com")),
        expected(root + "/My Drive/A/B"),
        db_path(home.account_db_path(kAccount)) {
    // db lives only inside the constructor and is closed when it returns. make_dirs then creates
    // My Drive/A/B on disk, so the path the binary prints also exists.
    MetadataDb db(db_path, journal);
    fill(db);
    make_dirs(expected);
  }
  // add_folder returns the new row's id, which becomes the parent of the next folder. The inner
  // call runs first, so A is added under My Drive before B is added under A.
  static void fill(MetadataDb& db) {
    const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
    db.add_folder("1FolderB", "B", db.add_folder("1FolderA", "A", top));
  }
  RunResult run() const {
    return run_binary(kVantrel, {"--print-only", kAddress}, _options(home.env()));
  }
};

TEST(MetadataRun, ResolvesFromEachPlatformsDriveFsFolder) {
  struct Case {
    const char* label;
    std::string binary;
    sys::Platform platform;
  };
  const Case kCases[] = {
      {"native", kVantrel, sys::Platform::other},
      {"simulated macOS", kVantrelSimMacos, sys::Platform::macos},
      {"simulated Windows", kVantrelSimWindows, sys::Platform::windows},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    const Layout layout(tmp / "home", c.platform, Journal::wal_open);
    const RunResult run =
        run_binary(c.binary, {"--print-only", kAddress}, _options(layout.home.env(), tmp.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, layout.expected + "\n");
    EXPECT_EQ(run.err, "");
  }
}

// The client connection tombstones B inside an open write transaction. The reader must still see
// the committed state and print the path. After COMMIT the tombstone is visible, so B no longer
// resolves and the run fails with [S8].
TEST(MetadataRun, ReadsAWalDatabaseWhileAnotherProcessWritesIt) {
  TempDir tmp;
  const Layout layout(tmp / "home", sys::Platform::other, Journal::wal_closed);
  // This process plays the client: the database open, a write transaction under way.
  MetadataDb client(layout.db_path, Journal::wal_open);
  client.exec("BEGIN IMMEDIATE");
  client.exec("UPDATE items SET is_tombstone = 1 WHERE id = '1FolderB'");
  // The -wal file must exist, which shows the database really is in WAL mode with a writer active;
  // without it the test would prove nothing.
  ASSERT_TRUE(fs::exists(layout.db_path + "-wal"));

  const RunResult run = layout.run();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, layout.expected + "\n");

  client.exec("COMMIT");
  const RunResult after = layout.run();
  EXPECT_EQ(after.status, 1);
  EXPECT_TRUE(after.err.starts_with("[S8] ")) << after.err;
}

// A rollback-journal database under BEGIN EXCLUSIVE blocks every reader, so the binary must wait
// and then fail with [S9].
TEST(MetadataRun, GivesUpOnALockHeldPastTheWait) {
  TempDir tmp;
  const Layout layout(tmp / "home", sys::Platform::other, Journal::rollback);
  MetadataDb client(layout.db_path, Journal::rollback);
  client.exec("BEGIN EXCLUSIVE");
  client.exec("UPDATE items SET starred = 1");

  const auto start = std::chrono::steady_clock::now();
  const RunResult run = layout.run();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "[S9] Drive メタデータを読めませんでした（Drive 再起動後に再試行）: database is "
            "locked\n");
  // The lower bound shows the binary waited before giving up; the upper bound catches a run that
  // hangs on the lock.
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 30.0);
}

// Every file of a folder with its size, modification time and content.
std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, std::string>> _snapshot(
    const std::string& dir, const std::string& skip = "") {
  // Non-regular entries and the skipped file get an empty tuple, so only their presence is
  // compared. Keying by name means any file that is added or removed changes the map.
  std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, std::string>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == skip) {
      files[name] = {};
      continue;
    }
    files[name] = {entry.file_size(), entry.last_write_time(), read_file(entry.path().string())};
  }
  return files;
}

TEST(MetadataRun, NeverChangesTheDatabaseFiles) {
  struct Case {
    const char* label;
    Journal journal;
    bool remove_shm;
  };
  const Case kCases[] = {
      {"rollback journal", Journal::rollback, false},
      {"WAL, client not running", Journal::wal_closed, false},
      {"WAL, -shm missing", Journal::wal_open, true},
      {"WAL, client running", Journal::wal_open, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    const Layout layout(tmp / "home", sys::Platform::other, c.journal);
    // Removing -shm covers a WAL database whose shared-memory index is gone.
    if (c.remove_shm) fs::remove(layout.db_path + "-shm");
    // The account folder holds the database together with its -wal and -shm siblings, so the
    // snapshot covers all three.
    const std::string account = fs::path(layout.db_path).parent_path().string();
    // A reader takes its place in a running client's shared-memory index; that file is the
    // client's to share, so only its presence is compared.
    const std::string shared_index = c.remove_shm ? "" : "metadata_sqlite_db-shm";
    const auto before = _snapshot(account, shared_index);

    const RunResult run = layout.run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, layout.expected + "\n");
    // Equal snapshots mean no size, modification time or content changed, and no file appeared or
    // vanished.
    EXPECT_EQ(_snapshot(account, shared_index), before);
  }
}

}  // namespace
}  // namespace vantrel::testing

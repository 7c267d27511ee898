// Fixture builders for the Drive for desktop client's footprint: metadata databases with the
// client's real schema (WAL mode with its -wal and -shm files, as while the client runs), and
// home folders holding mount roots and the DriveFS folder where each platform keeps them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/sys/platform.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::testing {

/// How a fixture database keeps its journal once built.
enum class Journal {
  rollback,    ///< rollback journal ("delete" mode): nothing beside the file
  wal_closed,  ///< WAL mode, closed cleanly: the client is not running, no -wal or -shm file
  wal_open,    ///< WAL mode with its -wal and -shm files beside it, as while the client runs
};

/// A metadata database with the client's `items` and `stable_parents` tables. Stable ids are
/// handed out from an arbitrary start, as the client's are not fixed.
class MetadataDb {
 public:
  /// One row of `items` and, with a parent, one of `stable_parents`.
  struct Item {
    std::string id = {};
    std::optional<std::string> title = {};  ///< local_title; no value stores NULL
    bool is_folder = true;
    std::optional<std::int64_t> parent = {};
    bool is_tombstone = false;
    std::string mime_type = {};  ///< empty: a folder's or a plain file's type
    std::string proto = {};      ///< the client's serialized record; empty stores NULL
  };

  /// Creates the database at `path` (and its folder), or opens it when it exists already.
  /// Throws std::runtime_error on failure.
  explicit MetadataDb(const std::string& path, Journal journal = Journal::wal_open);
  ~MetadataDb();
  MetadataDb(const MetadataDb&) = delete;
  MetadataDb& operator=(const MetadataDb&) = delete;

  /// Adds an item and returns its stable id.
  std::int64_t add(const Item& item);
  std::int64_t add_folder(const std::string& id, const std::string& title,
                          std::optional<std::int64_t> parent = std::nullopt);
  std::int64_t add_file(const std::string& id, const std::string& title, std::int64_t parent,
                        const std::string& mime_type = "text/plain");
  /// Adds one `stable_parents` row.
  void add_parent(std::int64_t item, std::int64_t parent);
  /// Runs SQL text on the open database (for fixtures the helpers above do not cover).
  void exec(const std::string& sql);
  /// Closes the database; files stay as the journal mode leaves them. Idempotent.
  void close();
  /// Copies the open WAL database to `path` as a writer killed now leaves it: the main file
  /// and its -wal, whose frames are never checkpointed into it, and a -shm holding `shm`
  /// (none when empty: a -shm never written or already removed).
  void copy_as_killed(const std::string& path, const std::string& shm) const;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3_stmt* _statement(sqlite3_stmt*& cached, const char* sql);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_item_ = nullptr;
  sqlite3_stmt* insert_parent_ = nullptr;
  std::int64_t next_stable_id_ = 4107;
};

/// The client's roots database (`root_preference_sqlite.db`) with its `media`, `max_ids` and
/// `roots` tables exactly as the client creates them.
class RootPreferenceDb {
 public:
  /// One row of `roots`.
  struct Root {
    std::string media_id = {};
    std::string root_path = {};  ///< relative to the medium's mount point
    std::string account = {};    ///< account_token
    std::string last_seen = {};  ///< last_seen_absolute_path ("" when never seen)
    bool is_my_drive = true;
    std::string title = "My Drive";
  };

  /// Creates the database at `path` (and its folder). Throws std::runtime_error on failure.
  explicit RootPreferenceDb(const std::string& path, Journal journal = Journal::wal_open);
  ~RootPreferenceDb();
  RootPreferenceDb(const RootPreferenceDb&) = delete;
  RootPreferenceDb& operator=(const RootPreferenceDb&) = delete;

  /// One row of `media`.
  void add_medium(const std::string& media_id, const std::string& last_mount_point,
                  const std::string& name = "Local Disk");
  void add_root(const Root& root);
  void exec(const std::string& sql);
  /// Closes the database; files stay as the journal mode leaves them. Idempotent.
  void close();

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  int next_root_id_ = 0;
};

/// A home folder laid out like a Drive for desktop user's on `platform`: mount roots where
/// find_cloud_roots looks for them and account folders under the DriveFS folder.
class DriveHome {
 public:
  explicit DriveHome(std::string home, sys::Platform platform = sys::kPlatform);

  const std::string& home() const { return home_; }

  /// Adds the next mount root and returns its path; roots are found in the order added
  /// (macOS: "Library/CloudStorage/GoogleDrive-<account>", accounts sorted; elsewhere
  /// "~/Google Drive" then "~/My Drive"). It holds a "My Drive" folder named `my_drive`.
  std::string add_mount(const std::string& account, const std::string& my_drive = "My Drive");

  /// The client's DriveFS folder for the platform (LOCALAPPDATA unset).
  std::string drivefs_dir() const;

  /// The database path of an account folder (named by a long number, as the client's are),
  /// creating the folder with some of the client's other files beside the database.
  std::string account_db_path(const std::string& account_number) const;

  /// An environment for run_binary: HOME, and PATH with the fake programs.
  std::map<std::string, std::string> env() const;

 private:
  std::string home_;
  sys::Platform platform_;
  int mounts_ = 0;
};

/// A build of the command and the platform it acts as.
struct Binary {
  const char* label;
  const std::string& path;
  sys::Platform platform;
};
/// The native build and the simulated macOS and Windows builds.
inline const Binary kBinaries[] = {
    {"native", kVantrel, sys::Platform::other},
    {"simulated macOS", kVantrelSimMacos, sys::Platform::macos},
    {"simulated Windows", kVantrelSimWindows, sys::Platform::windows},
};

/// For in-process tests: HOME set to `home` (and USERPROFILE on Windows itself, unset
/// elsewhere), LOCALAPPDATA unset.
ScopedEnv use_home(const std::string& home);

/// Sets a file's modification time to `seconds` after the Unix epoch.
void set_mtime(const std::string& path, std::int64_t seconds);

}  // namespace vantrel::testing

#include "support/metadata_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vantrel::testing {

namespace {

// The two tables as a real client (version 131) creates them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS items (stable_id INTEGER PRIMARY KEY NOT NULL, id TEXT UNIQUE NOT NULL,
  proto BLOB, trashed BOOLEAN NOT NULL, starred BOOLEAN NOT NULL, is_owner BOOLEAN NOT NULL,
  mime_type TEXT NOT NULL COLLATE NOCASE, is_folder BOOLEAN NOT NULL, modified_date INTEGER,
  shared_with_me_date INTEGER, viewed_by_me_date INTEGER, file_size INTEGER,
  is_tombstone BOOLEAN NOT NULL, local_title TEXT, subscribed BOOLEAN NOT NULL,
  team_drive_stable_id INTEGER, inaccessible_inheritance_broken BOOLEAN NOT NULL);
CREATE TABLE IF NOT EXISTS stable_parents (item_stable_id INTEGER NOT NULL,
  parent_stable_id INTEGER NOT NULL, local_title_hash INTEGER NOT NULL,
  PRIMARY KEY(item_stable_id, parent_stable_id));
)sql";

// The roots database's tables as the client creates them.
constexpr const char* kRootsSchema = R"sql(
CREATE TABLE media (media_id TEXT PRIMARY KEY, name TEXT NOT NULL, last_mount_point TEXT NOT NULL,
  fs_type INTEGER NOT NULL, device_type INTEGER NOT NULL, capacity INTEGER NOT NULL, ignored BOOL NOT NULL);
CREATE TABLE max_ids (id_type TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE roots (root_id INTEGER PRIMARY KEY, metadata BLOB, media_id TEXT NOT NULL, title TEXT NOT NULL,
  root_path TEXT NOT NULL, account_token TEXT NOT NULL, sync_type INTEGER NOT NULL, destination INTEGER NOT NULL,
  medium INTEGER NOT NULL, state INTEGER NOT NULL, one_shot BOOL NOT NULL, is_my_drive BOOL NOT NULL,
  doc_id TEXT NOT NULL, last_seen_absolute_path TEXT NOT NULL, UNIQUE (media_id, root_path, destination));
)sql";

constexpr const char* kFolderMime = "application/vnd.google-apps.folder";

void _check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

void _exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed: " + message + " in: " + sql);
  }
}

// Creates or opens the database at `path` in the journal mode asked for.
sqlite3* _open_db(const std::string& path, Journal journal) {
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + path + ": " + message);
  }
  if (journal != Journal::rollback) {
    _exec(db, "PRAGMA journal_mode=WAL");
    if (journal == Journal::wal_open) {
      // Keep -wal and -shm after closing, as they stand while the client holds the database.
      int persist = 1;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
  }
  return db;
}

// `text` as an SQL string literal.
std::string _quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

MetadataDb::MetadataDb(const std::string& path, Journal journal)
    : path_(path), db_(_open_db(path, journal)) {
  exec(kSchema);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db_, "SELECT max(stable_id) FROM items", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
    next_stable_id_ = sqlite3_column_int64(stmt, 0) + 3;
  }
  sqlite3_finalize(stmt);
}

MetadataDb::~MetadataDb() { close(); }

sqlite3_stmt* MetadataDb::_statement(sqlite3_stmt*& cached, const char* sql) {
  if (cached == nullptr) _check(db_, sqlite3_prepare_v2(db_, sql, -1, &cached, nullptr), "prepare");
  return cached;
}

void MetadataDb::close() {
  sqlite3_finalize(insert_item_);
  sqlite3_finalize(insert_parent_);
  insert_item_ = insert_parent_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void MetadataDb::exec(const std::string& sql) { _exec(db_, sql); }

void MetadataDb::copy_as_killed(const std::string& path, const std::string& shm) const {
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(path_, path, fs::copy_options::overwrite_existing);
  fs::copy_file(path_ + "-wal", path + "-wal", fs::copy_options::overwrite_existing);
  if (!shm.empty()) write_file(path + "-shm", shm);
}

std::int64_t MetadataDb::add(const Item& item) {
  const std::int64_t stable_id = next_stable_id_;
  next_stable_id_ += 3;
  sqlite3_stmt* stmt = _statement(insert_item_,
                                  "INSERT INTO items (stable_id, id, trashed, starred, is_owner, "
                                  "mime_type, is_folder, is_tombstone, local_title, subscribed, "
                                  "inaccessible_inheritance_broken, modified_date, file_size, "
                                  "proto) VALUES (?, ?, 0, 0, 1, ?, ?, ?, ?, 1, 0, 1700000000000, "
                                  "?, ?)");
  const std::string mime = !item.mime_type.empty() ? item.mime_type
                           : item.is_folder        ? kFolderMime
                                                   : "text/plain";
  sqlite3_bind_int64(stmt, 1, stable_id);
  sqlite3_bind_text(stmt, 2, item.id.data(), static_cast<int>(item.id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, mime.data(), static_cast<int>(mime.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 4, item.is_folder ? 1 : 0);
  sqlite3_bind_int(stmt, 5, item.is_tombstone ? 1 : 0);
  if (item.title) {
    sqlite3_bind_text(stmt, 6, item.title->data(), static_cast<int>(item.title->size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(stmt, 6);
  }
  if (item.is_folder) {
    sqlite3_bind_null(stmt, 7);
  } else {
    sqlite3_bind_int64(stmt, 7, 1024);
  }
  if (item.proto.empty()) {
    sqlite3_bind_null(stmt, 8);
  } else {
    sqlite3_bind_blob(stmt, 8, item.proto.data(), static_cast<int>(item.proto.size()),
                      SQLITE_TRANSIENT);
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  _check(db_, rc, "insert item");
  if (item.parent) add_parent(stable_id, *item.parent);
  return stable_id;
}

std::int64_t MetadataDb::add_folder(const std::string& id, const std::string& title,
                                    std::optional<std::int64_t> parent) {
  return add({.id = id, .title = title, .is_folder = true, .parent = parent});
}

std::int64_t MetadataDb::add_file(const std::string& id, const std::string& title,
                                  std::int64_t parent, const std::string& mime_type) {
  return add(
      {.id = id, .title = title, .is_folder = false, .parent = parent, .mime_type = mime_type});
}

void MetadataDb::add_parent(std::int64_t item, std::int64_t parent) {
  sqlite3_stmt* stmt = _statement(insert_parent_,
                                  "INSERT INTO stable_parents (item_stable_id, parent_stable_id, "
                                  "local_title_hash) VALUES (?, ?, ?)");
  sqlite3_bind_int64(stmt, 1, item);
  sqlite3_bind_int64(stmt, 2, parent);
  sqlite3_bind_int64(stmt, 3, (item * 2654435761LL) ^ parent);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  _check(db_, rc, "insert parent");
}

RootPreferenceDb::RootPreferenceDb(const std::string& path, Journal journal)
    : path_(path), db_(_open_db(path, journal)) {
  exec("PRAGMA synchronous=OFF");  // no wait on the disk for each row
  exec(kRootsSchema);
}

RootPreferenceDb::~RootPreferenceDb() { close(); }

void RootPreferenceDb::add_medium(const std::string& media_id, const std::string& last_mount_point,
                                  const std::string& name) {
  exec("INSERT INTO media VALUES (" + _quoted(media_id) + ", " + _quoted(name) + ", " +
       _quoted(last_mount_point) + ", 2, 0, 0, 0)");
}

void RootPreferenceDb::add_root(const Root& root) {
  ++next_root_id_;
  exec("INSERT INTO roots VALUES (" + std::to_string(next_root_id_) + ", NULL, " +
       _quoted(root.media_id) + ", " + _quoted(root.title) + ", " + _quoted(root.root_path) + ", " +
       _quoted(root.account) + ", 1, 1, 1, 1, 0, " + (root.is_my_drive ? "1" : "0") + ", " +
       _quoted(root.is_my_drive ? "0AAAA" + std::to_string(next_root_id_) : "") + ", " +
       _quoted(root.last_seen) + ")");
}

void RootPreferenceDb::exec(const std::string& sql) { _exec(db_, sql); }

void RootPreferenceDb::close() {
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

DriveHome::DriveHome(std::string home, sys::Platform platform)
    : home_(std::move(home)), platform_(platform) {
  fs::create_directories(home_);
}

std::string DriveHome::add_mount(const std::string& account, const std::string& my_drive) {
  std::string root;
  if (platform_ == sys::Platform::macos) {
    root = home_ + "/Library/CloudStorage/GoogleDrive-" + account;
  } else {
    static const char* const kRoots[] = {"Google Drive", "My Drive"};
    if (mounts_ >= 2) throw std::logic_error("a home holds at most two mount roots here");
    root = home_ + "/" + kRoots[mounts_];
  }
  ++mounts_;
  fs::create_directories(root + "/" + my_drive);
  fs::create_directories(root + "/.shortcut-targets-by-id");
  return root;
}

std::string DriveHome::drivefs_dir() const {
  if (platform_ == sys::Platform::macos) {
    return home_ + "/Library/Application Support/Google/DriveFS";
  }
  return home_ + "/AppData/Local/Google/DriveFS";
}

std::string DriveHome::account_db_path(const std::string& account_number) const {
  const std::string account = drivefs_dir() + "/" + account_number;
  fs::create_directories(account + "/content_cache");
  std::ofstream(account + "/mirror_sqlite.db") << "";
  // Files of the DriveFS folder itself, which are no account's database.
  fs::create_directories(drivefs_dir() + "/Logs");
  // (the roots database, empty until the client records a root; one written already stays)
  if (!fs::exists(drivefs_dir() + "/root_preference_sqlite.db")) {
    std::ofstream(drivefs_dir() + "/root_preference_sqlite.db") << "";
  }
  return account + "/metadata_sqlite_db";
}

std::map<std::string, std::string> DriveHome::env() const {
  return {{"HOME", home_}, {"PATH", std::string(VANTREL_FAKE_DIR) + ":/usr/bin:/bin"}};
}

ScopedEnv use_home(const std::string& home) {
  // Windows itself takes the home folder from USERPROFILE alone.
  return ScopedEnv({{"HOME", home},
                    {"LOCALAPPDATA", std::nullopt},
                    {"USERPROFILE", on_windows() ? std::optional(home) : std::nullopt}});
}

void set_mtime(const std::string& path, std::int64_t seconds) {
  const auto sys_time = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  fs::last_write_time(path, std::chrono::file_clock::from_sys(sys_time));
}

}  // namespace vantrel::testing

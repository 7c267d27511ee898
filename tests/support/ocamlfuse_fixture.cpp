#include "support/ocamlfuse_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace vantrel::testing {

namespace {

// The table and indexes as the client creates them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS resource (id INTEGER PRIMARY KEY, remote_id TEXT NULL, name TEXT NULL,
  mime_type TEXT NULL, created_time REAL NULL, modified_time REAL NULL,
  viewed_by_me_time REAL NULL, file_extension TEXT NULL, full_file_extension TEXT NULL,
  md5_checksum TEXT NULL, size INTEGER NULL, can_edit INTEGER NULL, trashed INTEGER NULL,
  web_view_link TEXT NULL, export_links TEXT NULL, version INTEGER NULL,
  resource_key TEXT NULL, target_id TEXT NULL, target_resource_key TEXT NULL,
  file_mode_bits INTEGER NULL, uid INTEGER NULL, gid INTEGER NULL, link_target TEXT NULL,
  xattrs TEXT NOT NULL, parent_path TEXT NOT NULL, path TEXT NOT NULL, state TEXT NOT NULL,
  last_update REAL NOT NULL);
CREATE INDEX IF NOT EXISTS path_index ON resource (path, trashed);
CREATE INDEX IF NOT EXISTS parent_path_index ON resource (parent_path, trashed);
CREATE INDEX IF NOT EXISTS remote_id_index ON resource (remote_id);
)sql";

void _check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

std::string _escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ') {
      out += "\\040";
    } else if (c == '\\') {
      out += "\\134";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

OcamlfuseCache::OcamlfuseCache(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot create " + path + ": " + message);
  }
  // A fixture needs no durability: no wait for the disk after each row.
  _check(db_, sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), "pragma");
  _check(db_, sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr), "schema");
}

OcamlfuseCache::~OcamlfuseCache() { sqlite3_close(db_); }

void OcamlfuseCache::add(const Row& row) {
  const std::string parent =
      row.path == "/" ? "" : row.path.substr(0, std::max<size_t>(row.path.rfind('/'), 1));
  const std::string name = row.path == "/" ? "" : row.path.substr(row.path.rfind('/') + 1);
  sqlite3_stmt* stmt = nullptr;
  _check(db_,
         sqlite3_prepare_v2(db_,
                            "INSERT INTO resource (remote_id, name, mime_type, trashed, xattrs, "
                            "parent_path, path, state, last_update) "
                            "VALUES (?1, ?2, ?3, ?4, '', ?5, ?6, ?7, 0)",
                            -1, &stmt, nullptr),
         "prepare");
  if (row.remote_id.empty()) {
    sqlite3_bind_null(stmt, 1);
  } else {
    sqlite3_bind_text(stmt, 1, row.remote_id.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, row.mime_type.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 4, row.trashed ? 1 : 0);
  sqlite3_bind_text(stmt, 5, parent.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 6, row.path.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 7, row.state.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  _check(db_, rc, "insert");
}

std::string ocamlfuse_mountinfo_line(const std::string& mount_point, const std::string& source) {
  return "512 29 0:58 / " + _escaped(mount_point) +
         " rw,nosuid,nodev,relatime shared:290 - fuse.google-drive-ocamlfuse " + source +
         " rw,user_id=1000,group_id=1000\n";
}

}  // namespace vantrel::testing

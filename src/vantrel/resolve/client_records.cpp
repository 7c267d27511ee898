#include "vantrel/resolve/client_records.h"

#include <algorithm>
#include <cstdint>

#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/sqlite_db.h"

namespace vantrel::resolve {

namespace {

using sys::SqliteDb;
using sys::SqliteError;
using sys::SqliteRow;

constexpr std::string_view kUnreadableReason = "読めません: ";
constexpr std::string_view kNoColumnReason = "roots 表に必要な列がありません: ";
constexpr std::string_view kNoPathReason = "フォルダの場所が記録されていません";
constexpr std::string_view kMissingFolderReason = "記録されたフォルダがありません: ";

// A table's column names joined with "/"; NULL for a missing table.
constexpr std::string_view kColumns = "SELECT group_concat(name, '/') FROM pragma_table_info(?)";
constexpr std::string_view kMountPoint = "SELECT last_mount_point FROM media WHERE media_id = ?";

// The client writes Win32 paths in their long form ("\\?\C:\...", "\\?\UNC\server\share\...").
std::string _without_long_prefix(std::string_view path) {
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kLong = "\\\\?\\";
  if (path.starts_with(kUnc)) return "\\\\" + std::string(path.substr(kUnc.size()));
  if (path.starts_with(kLong)) return std::string(path.substr(kLong.size()));
  return std::string(path);
}

std::string _text(const SqliteRow& row, size_t column) {
  return column < row.size() && !row[column].is_null ? row[column].text : std::string();
}

// The row's folder: its last seen absolute path, else its path below its medium's mount
// point; the first of them that is a folder, or the first named when none is.
struct RowPlace {
  std::string path;
  bool exists = false;
};

RowPlace _row_place(SqliteDb& db, const std::string& last_seen, const std::string& root_path,
                    const std::string& media_id) {
  std::vector<std::string> candidates;
  if (!last_seen.empty()) {
    std::string seen = _without_long_prefix(last_seen);
    if (sys::is_dir(seen)) return {std::move(seen), true};  // the medium is not read
    candidates.push_back(std::move(seen));
  }
  if (!root_path.empty() && !media_id.empty()) {
    try {
      const std::optional<SqliteRow> media = db.query_one(kMountPoint, media_id);
      const std::string mount_point = media ? _text(*media, 0) : std::string();
      if (!mount_point.empty()) {
        candidates.push_back(sys::join(_without_long_prefix(mount_point), root_path));
      }
    } catch (const SqliteError&) {
      // no media table, or no such column: the last seen path alone
    }
  }
  for (const std::string& candidate : candidates) {
    if (sys::is_dir(candidate)) return {candidate, true};
  }
  return {candidates.empty() ? std::string() : candidates.front(), false};
}

}  // namespace

std::string drivefs_dir() {
  if (sys::kPlatform == sys::Platform::macos) return home_path(MACOS_DRIVEFS_DIR);
  std::string local = sys::get_env("LOCALAPPDATA").value_or("");
  if (local.empty()) local = home_path("AppData/Local");
  return sys::join(local, WINDOWS_DRIVEFS_DIR);
}

ClientRecords read_client_records(bool with_roots_database) {
  ClientRecords records;
  // The roots database is what the running client last saw of its mirrored folders; the
  // preferences say where the user asked for the mounts, which the client reads at its next
  // start. What is seen comes before what is asked.
  const std::string roots_db = sys::join(drivefs_dir(), ROOT_PREFERENCE_DB_NAME);
  if (with_roots_database && sys::exists(roots_db)) _read_root_preferences(roots_db, records);
  _read_registry_preferences(records);
  _read_macos_preferences(records);
  return records;
}

size_t count_accounts() {
  const std::string drivefs = drivefs_dir();
  size_t count = 0;
  for (const sys::DirEntry& entry : sys::list_dir(drivefs).value_or(std::vector<sys::DirEntry>{})) {
    if (entry.is_dir && sys::exists(sys::join(sys::join(drivefs, entry.name), METADATA_DB_NAME)))
      ++count;
  }
  return count;
}

// ---- The roots database ------------------------------------------------------------------

namespace {

// The query of the next mirrored My Drive row after a row id (its row id, account, last seen
// path, root path and medium), with `''` for each column of `missing`.
std::string _next_root_query(const std::vector<std::string_view>& missing = {}) {
  const auto column = [&](std::string_view name) {
    return std::find(missing.begin(), missing.end(), name) != missing.end() ? std::string("''")
                                                                            : std::string(name);
  };
  return "SELECT rowid, account_token, " + column("last_seen_absolute_path") + ", " +
         column("root_path") + ", " + column("media_id") +
         " FROM roots WHERE rowid > ? AND is_my_drive = 1 ORDER BY rowid LIMIT 1";
}

// The query `_read_root_preferences` reads the rows with: the whole one where the table has
// every column (the usual case, one statement), else one reading the missing optional
// columns as empty; no value, with the reason in `out`, where a column it needs is missing,
// or where the file holds no table at all (a client that has recorded nothing yet).
std::optional<std::string> _roots_query(SqliteDb& db, const std::string& source,
                                        ClientRecords& out) {
  std::string query = _next_root_query();
  try {
    db.query_one(query, INT64_MIN);
    return query;
  } catch (const SqliteError&) {
    // a missing table or column: what the table has tells which
  }
  const std::optional<SqliteRow> names = db.query_one(kColumns, "roots");
  const std::string columns =
      names && !names->empty() && !names->front().is_null ? "/" + names->front().text + "/" : "";
  if (columns.empty()) {
    const std::optional<SqliteRow> tables =
        db.query_one("SELECT count(*) FROM sqlite_master WHERE type = ?", "table");
    if (!tables || tables->empty() || tables->front().integer == 0) return std::nullopt;
  }
  const auto has = [&](std::string_view column) {
    return columns.find("/" + std::string(column) + "/") != std::string::npos;
  };
  for (std::string_view column : {"is_my_drive", "account_token"}) {
    if (!has(column)) {
      out.skipped.push_back({source, std::string(kNoColumnReason) + std::string(column)});
      return std::nullopt;
    }
  }
  std::vector<std::string_view> missing;
  for (std::string_view column : {"last_seen_absolute_path", "root_path", "media_id"}) {
    if (!has(column)) missing.push_back(column);
  }
  return _next_root_query(missing);
}

}  // namespace

void _read_root_preferences(const std::string& db_path, ClientRecords& out) {
  try {
    SqliteDb db = SqliteDb::open_read_only(db_path);
    const std::optional<std::string> query = _roots_query(db, db_path, out);
    if (!query) return;
    std::int64_t after = INT64_MIN;
    while (const std::optional<SqliteRow> row = db.query_one(*query, after)) {
      if (row->empty() || row->front().is_null) break;
      after = row->front().integer;
      const std::string source = db_path + "（roots の行 " + std::to_string(after) + "）";
      const RowPlace place = _row_place(db, _text(*row, 2), _text(*row, 3), _text(*row, 4));
      if (place.path.empty()) {
        out.skipped.push_back({source, std::string(kNoPathReason)});
      } else if (!place.exists) {
        out.skipped.push_back({source, std::string(kMissingFolderReason) + place.path});
      } else {
        out.places.push_back({.path = place.path,
                              .kind = PlaceKind::mirror_folder,
                              .account = _text(*row, 1),
                              .source = source});
      }
    }
  } catch (const SqliteError& error) {
    out.skipped.push_back({db_path, std::string(kUnreadableReason) + error.what()});
  }
}

// ---- The Windows registry ------------------------------------------------------------------

void _read_registry_preferences(ClientRecords& out) { static_cast<void>(out); }

// ---- The macOS preferences -----------------------------------------------------------------

void _read_macos_preferences(ClientRecords& out) { static_cast<void>(out); }

}  // namespace vantrel::resolve

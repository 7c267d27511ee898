#include "vantrel/resolve/client_records.h"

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

// The rows of roots that are mirrored My Drive folders, one at a time by row id.
constexpr std::string_view kNextMyDriveRoot =
    "SELECT rowid FROM roots WHERE rowid > ? AND is_my_drive = 1 ORDER BY rowid LIMIT 1";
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
  if (!last_seen.empty()) candidates.push_back(_without_long_prefix(last_seen));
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

ClientRecords read_client_records() {
  ClientRecords records;
  // The roots database is what the running client last saw of its mirrored folders; the
  // preferences say where the user asked for the mounts, which the client reads at its next
  // start. What is seen comes before what is asked.
  const std::string roots_db = sys::join(drivefs_dir(), ROOT_PREFERENCE_DB_NAME);
  if (sys::exists(roots_db)) _read_root_preferences(roots_db, records);
  _read_registry_preferences(records);
  _read_macos_preferences(records);
  return records;
}

// ---- The roots database ------------------------------------------------------------------

void _read_root_preferences(const std::string& db_path, ClientRecords& out) {
  const std::string file_source = db_path;
  try {
    SqliteDb db = SqliteDb::open_read_only(db_path);
    const std::optional<SqliteRow> names = db.query_one(kColumns, "roots");
    const std::string columns =
        names && !names->empty() && !names->front().is_null ? "/" + names->front().text + "/" : "";
    if (columns.empty()) {
      // A database without any table (the empty file of a client that has recorded nothing
      // yet) records nothing.
      const std::optional<SqliteRow> tables =
          db.query_one("SELECT count(*) FROM sqlite_master WHERE type = ?", "table");
      if (!tables || tables->empty() || tables->front().integer == 0) return;
    }
    const auto has = [&](std::string_view column) {
      return columns.find("/" + std::string(column) + "/") != std::string::npos;
    };
    for (std::string_view column : {"is_my_drive", "account_token"}) {
      if (!has(column)) {
        out.skipped.push_back({file_source, std::string(kNoColumnReason) + std::string(column)});
        return;
      }
    }
    // Columns that may be missing read as empty.
    const auto column_or_empty = [&](std::string_view column) {
      return has(column) ? std::string(column) : std::string("''");
    };
    const std::string row_query = "SELECT account_token, " +
                                  column_or_empty("last_seen_absolute_path") + ", " +
                                  column_or_empty("root_path") + ", " +
                                  column_or_empty("media_id") + " FROM roots WHERE rowid = ?";
    std::int64_t after = INT64_MIN;
    while (true) {
      const std::optional<SqliteRow> next = db.query_one(kNextMyDriveRoot, after);
      if (!next || next->empty() || next->front().is_null) break;
      after = next->front().integer;
      const std::string source = file_source + "（roots の行 " + std::to_string(after) + "）";
      const std::optional<SqliteRow> row = db.query_one(row_query, after);
      if (!row) continue;
      const RowPlace place = _row_place(db, _text(*row, 1), _text(*row, 2), _text(*row, 3));
      if (place.path.empty()) {
        out.skipped.push_back({source, std::string(kNoPathReason)});
      } else if (!place.exists) {
        out.skipped.push_back({source, std::string(kMissingFolderReason) + place.path});
      } else {
        out.places.push_back({.path = place.path,
                              .kind = PlaceKind::mirror_folder,
                              .account = _text(*row, 0),
                              .source = source});
      }
    }
  } catch (const SqliteError& error) {
    out.skipped.push_back({file_source, std::string(kUnreadableReason) + error.what()});
  }
}

// ---- The Windows registry ------------------------------------------------------------------

void _read_registry_preferences(ClientRecords& out) { static_cast<void>(out); }

// ---- The macOS preferences -----------------------------------------------------------------

void _read_macos_preferences(ClientRecords& out) { static_cast<void>(out); }

}  // namespace vantrel::resolve

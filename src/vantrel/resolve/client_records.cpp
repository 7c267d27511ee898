#include "vantrel/resolve/client_records.h"

#include <algorithm>
#include <cstdint>

#include "vantrel/host/json.h"
#include "vantrel/plist.h"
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
  if (local.empty()) local = sys::join(sys::join(_home(), "AppData"), "Local");
  // Joined a name at a time, so that the path has the platform's separators throughout.
  std::string dir = std::move(local);
  for (size_t start = 0; start <= WINDOWS_DRIVEFS_DIR.size();) {
    const size_t end = std::min(WINDOWS_DRIVEFS_DIR.find('/', start), WINDOWS_DRIVEFS_DIR.size());
    dir = sys::join(dir, WINDOWS_DRIVEFS_DIR.substr(start, end - start));
    start = end + 1;
  }
  return dir;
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

namespace {

// The client's settings, in the three places macOS keeps a domain's preferences, strongest
// first: the administrator's (managed), the user's, the machine's.
constexpr std::string_view kDriveFsSettingsFile = "com.google.drivefs.settings.plist";
constexpr std::string_view kManagedPreferences = "/Library/Managed Preferences";
constexpr std::string_view kUserPreferences = "Library/Preferences";  // in the home folder
constexpr std::string_view kMachinePreferences = "/Library/Preferences";
// Preference files are a few hundred bytes; a larger one is no settings file of the client's.
constexpr size_t kMaxPreferencesBytes = size_t{1} << 20;

constexpr std::string_view kPerAccountPreferences = "PerAccountPreferences";
constexpr std::string_view kDefaultMountPoint = "DefaultMountPoint";

// Why a preferences file, or a setting in one, was not used (for --verbose and --doctor).
constexpr std::string_view PREFERENCES_UNREADABLE = "読み取れません（権限がないか、大きすぎます）";
constexpr std::string_view PREFERENCES_NOT_PLIST = "プロパティリストとして読めません";
constexpr std::string_view PREFERENCES_UNEXPECTED_SHAPE = "形式が想定と異なります";
constexpr std::string_view PREFERENCES_OVERRIDDEN = "次の設定が優先されます: ";
constexpr std::string_view PLACE_NOT_ABSOLUTE = "絶対パスではありません: ";
constexpr std::string_view PLACE_MISSING = "フォルダがありません: ";

// The settings as either reader gives them. That macOS keeps `PerAccountPreferences` at all is
// known from one published write-up, which does not show how the value is stored: the code
// reads it as a JSON text (its form in the Windows registry) and, as well, as the same
// structure in property-list values (a dictionary holding the list, or the list alone).
bool _is_string(const host::JsonValue& v) { return v.kind == host::JsonValue::Kind::string; }
bool _is_map(const host::JsonValue& v) { return v.kind == host::JsonValue::Kind::object; }
bool _is_list(const host::JsonValue& v) { return v.kind == host::JsonValue::Kind::array; }
bool _is_string(const plist::PlistValue& v) { return v.kind == plist::PlistValue::Kind::string; }
bool _is_map(const plist::PlistValue& v) { return v.kind == plist::PlistValue::Kind::dict; }
bool _is_list(const plist::PlistValue& v) { return v.kind == plist::PlistValue::Kind::array; }

template <class Value>
const Value* _member(const Value& map, const std::string& key) {
  if (!_is_map(map)) return nullptr;
  const auto found = map.members.find(key);
  return found == map.members.end() ? nullptr : &found->second;
}

// `path` with a leading "~" read as the home folder and trailing separators dropped; no
// value unless that gives an absolute path ("~user" is not expanded).
std::optional<std::string> _expand_home(std::string_view path, const std::string& home) {
  std::string out;
  if (path == "~" || path.starts_with("~/")) {
    if (home.empty()) return std::nullopt;
    out = sys::join(home, path.substr(std::min<size_t>(path.size(), 2)));
  } else {
    out = path;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (!out.starts_with('/')) return std::nullopt;
  return out;
}

// A stream root named by a setting, when it is an absolute path to a folder.
void _add_stream_root(std::string_view path, const std::string& account, const std::string& source,
                      const std::string& home, ClientRecords& out) {
  const std::optional<std::string> expanded = _expand_home(path, home);
  if (!expanded) {
    out.skipped.push_back({source, std::string(PLACE_NOT_ABSOLUTE) + std::string(path)});
  } else if (!sys::is_dir(*expanded)) {
    out.skipped.push_back({source, std::string(PLACE_MISSING) + *expanded});
  } else {
    out.places.push_back({*expanded, PlaceKind::stream_root, account, source});
  }
}

// {"per_account_preferences": [{"key": "<account folder>", "value": {"mount_point_path":
// "..."}}, ...]}, or the list alone. An account without `mount_point_path` has the default
// mount and adds nothing here.
template <class Value>
void _add_account_mounts(const Value& settings, const std::string& source, const std::string& home,
                         ClientRecords& out) {
  const Value* list = _is_list(settings) ? &settings : _member(settings, "per_account_preferences");
  if (!list || !_is_list(*list)) {
    out.skipped.push_back({source, std::string(PREFERENCES_UNEXPECTED_SHAPE)});
    return;
  }
  for (const Value& entry : list->items) {
    const Value* key = _member(entry, "key");
    const Value* value = _member(entry, "value");
    const Value* mount = value ? _member(*value, "mount_point_path") : nullptr;
    if (!key || !_is_string(*key) || key->text.empty() || !value || !_is_map(*value) ||
        (mount && !_is_string(*mount))) {
      out.skipped.push_back({source, std::string(PREFERENCES_UNEXPECTED_SHAPE)});
      continue;
    }
    if (mount) _add_stream_root(mount->text, key->text, source, home, out);
  }
}

std::string _setting_source(const std::string& file, std::string_view key) {
  return file + " の " + std::string(key);
}

}  // namespace

void _read_macos_preferences_files(const std::vector<PreferencesFile>& files,
                                   const std::string& home, ClientRecords& out) {
  struct Settings {
    const std::string* file;
    plist::PlistValue root;
  };
  std::vector<Settings> readable;
  for (const PreferencesFile& file : files) {
    if (!file.bytes) {
      out.skipped.push_back({file.source, std::string(PREFERENCES_UNREADABLE)});
      continue;
    }
    std::optional<plist::PlistValue> root = plist::parse_plist(*file.bytes);
    if (!root) {
      out.skipped.push_back({file.source, std::string(PREFERENCES_NOT_PLIST)});
    } else if (root->kind != plist::PlistValue::Kind::dict) {
      out.skipped.push_back({file.source, std::string(PREFERENCES_UNEXPECTED_SHAPE)});
    } else {
      readable.push_back({&file.source, std::move(*root)});
    }
  }
  // As macOS itself does, a setting comes from the strongest file that holds it, whatever it
  // holds; the weaker files' values of it are not used.
  for (const std::string_view key : {kPerAccountPreferences, kDefaultMountPoint}) {
    const std::string* winner = nullptr;
    for (const Settings& settings : readable) {
      const plist::PlistValue* value = _member(settings.root, std::string(key));
      if (!value) continue;
      const std::string source = _setting_source(*settings.file, key);
      if (winner) {
        out.skipped.push_back({source, std::string(PREFERENCES_OVERRIDDEN) + *winner});
        continue;
      }
      winner = settings.file;
      if (key == kDefaultMountPoint) {
        if (_is_string(*value)) {
          _add_stream_root(value->text, {}, source, home, out);
        } else {
          out.skipped.push_back({source, std::string(PREFERENCES_UNEXPECTED_SHAPE)});
        }
      } else if (!_is_string(*value)) {
        _add_account_mounts(*value, source, home, out);
      } else if (const std::optional<host::JsonValue> json = host::parse_json(value->text)) {
        _add_account_mounts(*json, source, home, out);
      } else {
        out.skipped.push_back({source, std::string(PREFERENCES_UNEXPECTED_SHAPE)});
      }
    }
  }
}

void _read_macos_preferences(ClientRecords& out) {
  if constexpr (sys::kPlatform != sys::Platform::macos) {
    static_cast<void>(out);
  } else {
    const std::string home = sys::home_dir();
    std::vector<std::string> paths = {
        sys::system_location(sys::join(kManagedPreferences, kDriveFsSettingsFile))};
    if (!home.empty()) {
      paths.push_back(sys::join(sys::join(home, kUserPreferences), kDriveFsSettingsFile));
    }
    // The simulated build keeps the system's places in the home folder, where the machine's
    // preferences and the user's are one file: it is read once.
    const std::string machine =
        sys::system_location(sys::join(kMachinePreferences, kDriveFsSettingsFile));
    if (std::find(paths.begin(), paths.end(), machine) == paths.end()) paths.push_back(machine);

    std::vector<PreferencesFile> files;
    for (const std::string& path : paths) {
      if (!sys::exists(path)) continue;
      files.push_back({path, sys::read_small_file(path, kMaxPreferencesBytes)});
    }
    _read_macos_preferences_files(files, home, out);
  }
}

}  // namespace vantrel::resolve

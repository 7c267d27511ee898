#include "vantrel/resolve/client_records.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "vantrel/json.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/registry.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/text.h"
#include "vantrel/trace.h"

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

namespace {

constexpr std::string_view kDriveFsKey = "Software\\Google\\DriveFS";
constexpr std::string_view kDriveFsPolicyKey = "Software\\Policies\\Google\\DriveFS";
constexpr std::string_view kPerAccountValue = "PerAccountPreferences";
constexpr std::string_view kDefaultMountValue = "DefaultMountPoint";

// Why a registry value, or an entry of one, was not used.
constexpr std::string_view kNotJson = "JSON として読めません";
constexpr std::string_view kNoAccountList = "per_account_preferences の配列がありません";
constexpr std::string_view kEntryNotObject = "オブジェクトではありません";
constexpr std::string_view kNoAccountKey = "key（アカウントのフォルダ名）がありません";
constexpr std::string_view kBadAccountKey = "key がフォルダ名ではありません: ";
constexpr std::string_view kValueNotObject = "value がオブジェクトではありません";
constexpr std::string_view kMountPointNotText = "mount_point_path が文字列ではありません";
constexpr std::string_view kAccountListedTwice = "2 度目の項目です（最初の項目を使います）";
constexpr std::string_view kNotAMountPoint = "ドライブ文字でも絶対パスでもありません: ";
constexpr std::string_view kUnsetVariable = "環境変数 %{}% が設定されていません: ";
constexpr std::string_view kNoHome = "ホームフォルダが分かりません: ";

// A registry value as `RecordedPlace::source` names it: hive, key and value name.
std::string _registry_source(sys::RegistryRoot root, std::string_view key, std::string_view value) {
  return std::string(root == sys::RegistryRoot::current_user ? "HKCU\\" : "HKLM\\") +
         std::string(key) + "\\" + std::string(value);
}

std::string _entry_reason(size_t index, std::string_view account, std::string_view reason) {
  std::string head =
      account.empty() ? "項目 " + std::to_string(index + 1) : "アカウント " + std::string(account);
  return head + ": " + std::string(reason);
}

// The client names each account's folder by a number; anything that is not a plain folder
// name cannot be one, and must never reach a path joined from it.
bool _is_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string_view::npos &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool _is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool _is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<AccountPreference> _parse_account_preferences(std::string_view json,
                                                          std::string_view source,
                                                          std::vector<SkippedRecord>& skipped) {
  using json::JsonValue;
  std::vector<AccountPreference> entries;
  const std::optional<JsonValue> document = json::parse_json(json);
  if (!document) {
    skipped.push_back({std::string(source), std::string(kNotJson)});
    return entries;
  }
  const auto member = [](const JsonValue& object, const char* name) -> const JsonValue* {
    if (object.kind != JsonValue::Kind::object) return nullptr;
    const auto found = object.members.find(name);
    return found == object.members.end() ? nullptr : &found->second;
  };
  const JsonValue* list = member(*document, "per_account_preferences");
  if (!list || list->kind != JsonValue::Kind::array) {
    skipped.push_back({std::string(source), std::string(kNoAccountList)});
    return entries;
  }
  for (size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& item = list->items[i];
    const auto skip = [&](std::string_view account, std::string reason) {
      skipped.push_back({std::string(source), _entry_reason(i, account, reason)});
    };
    if (item.kind != JsonValue::Kind::object) {
      skip({}, std::string(kEntryNotObject));
      continue;
    }
    const JsonValue* key = member(item, "key");
    if (!key || key->kind != JsonValue::Kind::string || key->text.empty()) {
      skip({}, std::string(kNoAccountKey));
      continue;
    }
    if (!_is_folder_name(key->text)) {
      skip({}, std::string(kBadAccountKey) + trace::quoted(key->text));
      continue;
    }
    AccountPreference entry{key->text, {}};
    // An entry without a value, or a value without a mount point: the default applies.
    if (const JsonValue* value = member(item, "value")) {
      if (value->kind != JsonValue::Kind::object) {
        skip(entry.account, std::string(kValueNotObject));
        continue;
      }
      if (const JsonValue* mount = member(*value, "mount_point_path")) {
        if (mount->kind != JsonValue::Kind::string) {
          skip(entry.account, std::string(kMountPointNotText));
          continue;
        }
        entry.mount_point_path = mount->text;
      }
    }
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const AccountPreference& e) { return e.account == entry.account; })) {
      skip(entry.account, std::string(kAccountListedTwice));
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> _mount_point_path(std::string_view text) {
  std::string path(sys::trim(text));
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.starts_with("\\\\?\\UNC\\")) {
    path.erase(2, 6);
  } else if (path.starts_with("\\\\?\\")) {
    path.erase(0, 4);
  }
  const bool lettered = path.size() >= 1 && _is_letter(path[0]);
  // "H", "H:" and "H:\": the letter's root.
  if (lettered && (path.size() == 1 ||
                   (path[1] == ':' && path.size() <= 3 && (path.size() == 2 || path[2] == '\\')))) {
    const char letter = static_cast<char>(path[0] & ~0x20);
    return std::string{letter, ':', '\\'};
  }
  const bool absolute = (lettered && path.size() > 3 && path[1] == ':' && path[2] == '\\') ||
                        (path.size() > 2 && path.starts_with("\\\\") && path[2] != '\\');
  if (!absolute) return std::nullopt;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::optional<std::string> _expand_mount_point(std::string_view text, std::string_view home,
                                               const EnvLookup& env, std::string& reason) {
  const std::string_view trimmed = sys::trim(text);
  std::string out;
  size_t pos = 0;
  // Only a leading "~" is the home folder: inside a name it is part of it ("PROGRA~1").
  if (trimmed.starts_with('~') && (trimmed.size() == 1 || _is_separator(trimmed[1]))) {
    if (home.empty()) {
      reason = std::string(kNoHome) + trace::quoted(text);
      return std::nullopt;
    }
    out = home;
    pos = 1;
  }
  while (pos < trimmed.size()) {
    const size_t open = trimmed.find('%', pos);
    const size_t close = open == std::string_view::npos ? open : trimmed.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += trimmed.substr(pos);
      break;
    }
    out += trimmed.substr(pos, open - pos);
    const std::string_view name = trimmed.substr(open + 1, close - open - 1);
    if (name.empty()) {  // "%%" stays as written, as Windows leaves it
      out += '%';
      pos = open + 1;
      continue;
    }
    const std::optional<std::string> value = env(name);
    if (!value) {
      std::string message(kUnsetVariable);
      message.replace(message.find("{}"), 2, name);
      reason = message + trace::quoted(text);
      return std::nullopt;
    }
    out += *value;
    pos = close + 1;
  }
  return out;
}

void _registry_places(const std::optional<RegistryText>& per_account,
                      const std::optional<RegistryText>& default_mount, std::string_view home,
                      const EnvLookup& env, ClientRecords& out) {
  std::vector<AccountPreference> entries;
  if (per_account) {
    entries = _parse_account_preferences(per_account->text, per_account->source, out.skipped);
  }
  std::vector<const AccountPreference*> on_default;
  for (const AccountPreference& entry : entries) {
    if (sys::trim(entry.mount_point_path).empty()) {
      on_default.push_back(&entry);
      continue;
    }
    if (std::optional<std::string> path = _mount_point_path(entry.mount_point_path)) {
      out.places.push_back(
          {std::move(*path), PlaceKind::stream_root, entry.account, per_account->source});
    } else {
      out.skipped.push_back(
          {per_account->source,
           _entry_reason(0, entry.account,
                         std::string(kNotAMountPoint) + trace::quoted(entry.mount_point_path))});
    }
  }
  if (!default_mount) return;
  std::string reason;
  const std::optional<std::string> expanded =
      _expand_mount_point(default_mount->text, home, env, reason);
  if (!expanded) {
    out.skipped.push_back({default_mount->source, std::move(reason)});
    return;
  }
  std::optional<std::string> path = _mount_point_path(*expanded);
  if (!path) {
    out.skipped.push_back(
        {default_mount->source, std::string(kNotAMountPoint) + trace::quoted(*expanded)});
    return;
  }
  const std::string account = on_default.size() == 1 ? on_default.front()->account : "";
  out.places.push_back({std::move(*path), PlaceKind::stream_root, account, default_mount->source});
}

void _read_registry_preferences(ClientRecords& out) {
  std::optional<RegistryText> per_account;
  if (std::optional<std::string> text =
          sys::read_registry_text(sys::RegistryRoot::current_user, kDriveFsKey, kPerAccountValue)) {
    per_account = RegistryText{std::move(*text), _registry_source(sys::RegistryRoot::current_user,
                                                                  kDriveFsKey, kPerAccountValue)};
  }
  // The administrators' policy wins over the user's setting, which wins over the machine's;
  // an empty value counts as none.
  const std::pair<sys::RegistryRoot, std::string_view> kDefaultMountKeys[] = {
      {sys::RegistryRoot::local_machine, kDriveFsPolicyKey},
      {sys::RegistryRoot::current_user, kDriveFsKey},
      {sys::RegistryRoot::local_machine, kDriveFsKey},
  };
  std::optional<RegistryText> default_mount;
  for (const auto& [root, key] : kDefaultMountKeys) {
    std::optional<std::string> text = sys::read_registry_text(root, key, kDefaultMountValue);
    if (text && !sys::trim(*text).empty()) {
      default_mount =
          RegistryText{std::move(*text), _registry_source(root, key, kDefaultMountValue)};
      break;
    }
  }
  if (!per_account && !default_mount) return;
  ClientRecords found;
  _registry_places(per_account, default_mount, sys::home_dir(), sys::get_env, found);
  out.skipped.insert(out.skipped.end(), std::make_move_iterator(found.skipped.begin()),
                     std::make_move_iterator(found.skipped.end()));
  for (RecordedPlace& place : found.places) {
    if (sys::is_dir(place.path)) {
      out.places.push_back(std::move(place));
    } else {
      out.skipped.push_back({place.source, std::string(kMissingFolderReason) + place.path});
    }
  }
}

// ---- The macOS preferences -----------------------------------------------------------------

void _read_macos_preferences(ClientRecords& out) { static_cast<void>(out); }

}  // namespace vantrel::resolve

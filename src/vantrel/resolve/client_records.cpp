#include "vantrel/resolve/client_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "vantrel/json.h"
#include "vantrel/plist.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/registry.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/wsl.h"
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
constexpr std::string_view kUnreachableReason = "WSL からは見えない場所です: ";
// {} is the drive letter; the command that mounts it follows.
constexpr std::string_view kUnmountedReason =
    "記録されたドライブ {}: が WSL にマウントされていません。 マウントするには: ";
constexpr std::string_view kProfileUnreadableReason = "このユーザーのフォルダを読めません";
// Profiles every Windows has that belong to no user.
constexpr std::array<std::string_view, 4> kNotUserProfiles = {"Public", "Default", "Default User",
                                                              "All Users"};
constexpr std::string_view kUsersFolder = "Users";
constexpr std::string_view kLocalAppData = "AppData/Local";

std::string _unmounted_reason(char letter) {
  std::string reason(kUnmountedReason);
  reason.replace(reason.find("{}"), 2, std::string(1, letter));
  return reason + sys::mount_command(letter);
}

// A table's column names joined with "/"; NULL for a missing table.
constexpr std::string_view kColumns = "SELECT group_concat(name, '/') FROM pragma_table_info(?)";
constexpr std::string_view kMountPoint = "SELECT last_mount_point FROM media WHERE media_id = ?";

bool _is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool _is_separator(char c) { return c == '\\' || c == '/'; }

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
// point; the first of them that is a folder, or the first named when none is. Each is made
// a local path by `local`; one that cannot be is kept apart, with its letter when it has one.
struct RowPlace {
  std::string path;
  bool exists = false;
  std::string unreachable;  // the first recorded path that has no local form
  char letter = 0;          // its drive letter, when it is on one
};

RowPlace _row_place(SqliteDb& db, const std::string& last_seen, const std::string& root_path,
                    const std::string& media_id, const LocalPath& local) {
  RowPlace place;
  std::vector<std::string> candidates;
  // The recorded path made local; no value, noted in `place`, when it has no local form.
  const auto localized = [&](std::string recorded) -> std::optional<std::string> {
    if (!local) return recorded;
    if (std::optional<std::string> path = local(recorded)) return path;
    if (place.unreachable.empty()) {
      place.unreachable = recorded;
      if (recorded.size() >= 2 && _is_letter(recorded[0]) && recorded[1] == ':') {
        place.letter = static_cast<char>(recorded[0] & ~0x20);
      }
    }
    return std::nullopt;
  };
  if (!last_seen.empty()) {
    if (std::optional<std::string> seen = localized(_without_long_prefix(last_seen))) {
      if (sys::is_dir(*seen)) return {std::move(*seen), true, {}, 0};  // the medium is not read
      candidates.push_back(std::move(*seen));
    }
  }
  if (!root_path.empty() && !media_id.empty()) {
    try {
      const std::optional<SqliteRow> media = db.query_one(kMountPoint, media_id);
      const std::string mount_point = media ? _text(*media, 0) : std::string();
      if (!mount_point.empty()) {
        std::string recorded = _without_long_prefix(mount_point);
        // A Windows path recorded elsewhere is joined as Windows joins it.
        if (local && !recorded.empty() && !_is_separator(recorded.back())) recorded += '\\';
        recorded = local ? recorded + root_path : sys::join(recorded, root_path);
        if (std::optional<std::string> path = localized(std::move(recorded))) {
          candidates.push_back(std::move(*path));
        }
      }
    } catch (const SqliteError&) {
      // no media table, or no such column: the last seen path alone
    }
  }
  for (const std::string& candidate : candidates) {
    if (sys::is_dir(candidate)) return {candidate, true, {}, 0};
  }
  if (!candidates.empty()) place.path = candidates.front();
  return place;
}

}  // namespace

namespace {

// `base` joined with the names of `relative` ("a/b") a name at a time, so that the path has
// the platform's separators throughout.
std::string _join_names(std::string dir, std::string_view relative) {
  for (size_t start = 0; start <= relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    dir = sys::join(dir, relative.substr(start, end - start));
    start = end + 1;
  }
  return dir;
}

}  // namespace

std::string drivefs_dir() {
  if (sys::kPlatform == sys::Platform::macos) return home_path(MACOS_DRIVEFS_DIR);
  std::string local = sys::get_env("LOCALAPPDATA").value_or("");
  if (local.empty()) local = sys::join(sys::join(_home(), "AppData"), "Local");
  return _join_names(std::move(local), WINDOWS_DRIVEFS_DIR);
}

const WindowsProfiles& windows_profiles() {
  // Looked for once a run: the mounts, the databases and --doctor all ask, and each look lists
  // folders across WSL's file-sharing boundary.
  static const WindowsProfiles profiles = [] {
    if (!sys::is_wsl()) return WindowsProfiles{};
    for (const sys::WindowsDriveMount& drive : sys::windows_drive_mounts()) {
      if (drive.letter == 'C') return _profiles_on(drive.mount_point);
    }
    return WindowsProfiles{};
  }();
  return profiles;
}

WindowsProfiles _profiles_on(const std::string& c_drive) {
  WindowsProfiles found;
  found.users = sys::join(c_drive, kUsersFolder);
  const std::string& users = found.users;
  std::vector<sys::DirEntry> entries = sys::list_dir(users).value_or(std::vector<sys::DirEntry>{});
  std::sort(entries.begin(), entries.end(),
            [](const sys::DirEntry& a, const sys::DirEntry& b) { return a.name < b.name; });
  for (const sys::DirEntry& entry : entries) {
    // Windows compares these names without regard to case.
    const bool not_a_user =
        std::any_of(kNotUserProfiles.begin(), kNotUserProfiles.end(), [&](std::string_view name) {
          return sys::ascii_lower(entry.name) == sys::ascii_lower(name);
        });
    if (!entry.is_dir || not_a_user || entry.name.starts_with('.')) continue;
    WindowsProfile profile{entry.name, sys::join(users, entry.name), {}};
    // Another user's profile is usually closed to this one.
    if (!sys::list_dir(profile.home)) {
      found.skipped.push_back({profile.home, std::string(kProfileUnreadableReason)});
      continue;
    }
    const std::string drivefs =
        _join_names(_join_names(profile.home, kLocalAppData), WINDOWS_DRIVEFS_DIR);
    if (sys::is_dir(drivefs)) profile.drivefs = drivefs;
    found.profiles.push_back(std::move(profile));
  }
  return found;
}

std::vector<std::string> drivefs_dirs() {
  std::vector<std::string> dirs{drivefs_dir()};
  if (sys::is_dir(dirs.front()) || !sys::is_wsl()) return dirs;
  for (const WindowsProfile& profile : windows_profiles().profiles) {
    if (!profile.drivefs.empty()) dirs.push_back(profile.drivefs);
  }
  return dirs;
}

ClientRecords read_windows_records(const WindowsProfiles& profiles) {
  return _read_windows_records(profiles,
                               [](std::string_view path) { return sys::linux_path_of(path); });
}

ClientRecords _read_windows_records(const WindowsProfiles& profiles, const LocalPath& local) {
  ClientRecords records;
  records.skipped = profiles.skipped;
  for (const WindowsProfile& profile : profiles.profiles) {
    if (profile.drivefs.empty()) continue;
    const std::string roots_db = sys::join(profile.drivefs, ROOT_PREFERENCE_DB_NAME);
    if (sys::exists(roots_db)) _read_root_preferences(roots_db, records, local);
  }
  return records;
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

void _read_root_preferences(const std::string& db_path, ClientRecords& out,
                            const LocalPath& local) {
  try {
    SqliteDb db = SqliteDb::open_read_only(db_path);
    const std::optional<std::string> query = _roots_query(db, db_path, out);
    if (!query) return;
    std::int64_t after = INT64_MIN;
    while (const std::optional<SqliteRow> row = db.query_one(*query, after)) {
      if (row->empty() || row->front().is_null) break;
      after = row->front().integer;
      const std::string source = db_path + "（roots の行 " + std::to_string(after) + "）";
      const RowPlace place = _row_place(db, _text(*row, 2), _text(*row, 3), _text(*row, 4), local);
      if (place.path.empty() && place.letter != 0) {
        out.skipped.push_back({source, _unmounted_reason(place.letter), place.letter});
      } else if (place.path.empty() && !place.unreachable.empty()) {
        out.skipped.push_back({source, std::string(kUnreachableReason) + place.unreachable});
      } else if (place.path.empty()) {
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
bool _is_string(const json::JsonValue& v) { return v.kind == json::JsonValue::Kind::string; }
bool _is_map(const json::JsonValue& v) { return v.kind == json::JsonValue::Kind::object; }
bool _is_list(const json::JsonValue& v) { return v.kind == json::JsonValue::Kind::array; }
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
      } else if (const std::optional<json::JsonValue> json = json::parse_json(value->text)) {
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

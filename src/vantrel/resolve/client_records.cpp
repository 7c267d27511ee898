#include "vantrel/resolve/client_records.h"

#include <algorithm>

#include "vantrel/host/json.h"
#include "vantrel/plist.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"

namespace vantrel::resolve {

std::string drivefs_dir() { return {}; }

ClientRecords read_client_records() {
  ClientRecords records;
  return records;
}

// ---- The roots database ------------------------------------------------------------------

void _read_root_preferences(const std::string& db_path, ClientRecords& out) {
  static_cast<void>(db_path);
  static_cast<void>(out);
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

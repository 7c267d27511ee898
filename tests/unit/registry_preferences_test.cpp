// The registry's Drive for desktop values read as text: `PerAccountPreferences` (JSON) and
// `DefaultMountPoint` made places, and what cannot be used said with a reason.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantrel/resolve/client_records.h"

namespace vantrel::resolve {
namespace {

constexpr const char* kPerAccount = "HKCU\\Software\\Google\\DriveFS\\PerAccountPreferences";
constexpr const char* kPolicy = "HKLM\\Software\\Policies\\Google\\DriveFS\\DefaultMountPoint";

// The value as a real client wrote it: one account moved to H, one on the default.
constexpr const char* kRealValue =
    R"({"per_account_preferences":[{"key":"110491674870980670478","value":)"
    R"({"mount_point_path":"H","machine_root_doc_id":"1AAA"}},)"
    R"({"key":"114170809176153935306","value":{"machine_root_doc_id":"1BBB"}}]})";

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto found = vars.find(std::string(name));
    return found == vars.end() ? std::nullopt : std::optional(found->second);
  };
}

std::string shown(const ClientRecords& records) {
  std::string text;
  for (const RecordedPlace& place : records.places) {
    text += "place " + place.path + " [" + place.account + "] " + place.source + "\n";
  }
  for (const SkippedRecord& skipped : records.skipped) {
    text += "skipped " + skipped.source + ": " + skipped.reason + "\n";
  }
  return text;
}

TEST(RegistryPreferences, MountPointTextsAsPaths) {
  struct Case {
    const char* text;
    std::optional<std::string> path;
  };
  const Case kCases[] = {
      {"H", "H:\\"},
      {"h", "H:\\"},
      {"H:", "H:\\"},
      {"H:\\", "H:\\"},
      {" G ", "G:\\"},
      {"D:\\Google Drive", "D:\\Google Drive"},
      {"D:/Google Drive/", "D:\\Google Drive"},
      {"C:\\", "C:\\"},
      {"\\\\?\\C:\\Users\\me\\Drive", "C:\\Users\\me\\Drive"},
      {"\\\\?\\UNC\\server\\share\\Drive", "\\\\server\\share\\Drive"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", std::nullopt},
      {"HH", std::nullopt},
      {"1", std::nullopt},
      {"H:Drive", std::nullopt},  // relative to H's current folder
      {"Google Drive", std::nullopt},
      {"\\Google Drive", std::nullopt},
      {"\\\\\\x", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(_mount_point_path(c.text), c.path);
  }
}

TEST(RegistryPreferences, DefaultMountPointExpansion) {
  const EnvLookup env = env_of({{"USERPROFILE", "C:\\Users\\山田"}, {"DRIVE", "X"}});
  struct Case {
    const char* text;
    const char* home;
    std::optional<std::string> expanded;
    const char* reason;
  };
  const Case kCases[] = {
      {"%USERPROFILE%\\Drive", "", "C:\\Users\\山田\\Drive", ""},
      {"~\\Drive", "C:\\Users\\me", "C:\\Users\\me\\Drive", ""},
      {"~", "C:\\Users\\me", "C:\\Users\\me", ""},
      {"~/Drive", "C:\\Users\\me", "C:\\Users\\me/Drive", ""},
      // A "~" inside a name belongs to it (a short name such as PROGRA~1).
      {"C:\\PROGRA~1\\Drive", "C:\\Users\\me", "C:\\PROGRA~1\\Drive", ""},
      {"~me\\Drive", "C:\\Users\\me", "~me\\Drive", ""},
      {"%DRIVE%", "", "X", ""},
      {"D:\\%DRIVE%%DRIVE%\\50%", "", "D:\\XX\\50%", ""},
      {"D:\\100%%\\x", "", "D:\\100%%\\x", ""},
      {"%NOPE%\\Drive", "", std::nullopt,
       "環境変数 %NOPE% が設定されていません: \"%NOPE%\\\\Drive\""},
      {"D:\\%a b%\\c", "", std::nullopt,
       "環境変数 %a b% が設定されていません: \"D:\\\\%a b%\\\\c\""},
      {"~\\Drive", "", std::nullopt, "ホームフォルダが分かりません: \"~\\\\Drive\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string reason;
    EXPECT_EQ(_expand_mount_point(c.text, c.home, env, reason), c.expanded);
    EXPECT_EQ(reason, c.reason);
  }
}

// Which places the two values give, tied to which account, and what is skipped and why.
TEST(RegistryPreferences, PlacesFromTheValues) {
  struct Case {
    const char* name;
    std::optional<std::string> per_account;
    std::optional<std::string> default_mount;
    std::string expected;
  };
  const std::string per = kPerAccount;
  const std::string policy = kPolicy;
  const Case kCases[] = {
      {"the real value, no default: only the moved account's letter", kRealValue, std::nullopt,
       "place H:\\ [110491674870980670478] " + per + "\n"},
      {"the real value and a default: the default goes to the one account on it", kRealValue,
       "%USERPROFILE%\\Drive",
       "place H:\\ [110491674870980670478] " + per + "\n" +
           "place C:\\Users\\me\\Drive [114170809176153935306] " + policy + "\n"},
      {"a folder mount, and an empty mount point meaning the default",
       R"({"per_account_preferences":[{"key":"1","value":{"mount_point_path":"D:\\GD"}},)"
       R"({"key":"2","value":{"mount_point_path":""}},{"key":"3"}]})",
       "G:", "place D:\\GD [1] " + per + "\n" + "place G:\\ [] " + policy + "\n"},
      {"every account on its own letter: the default is tied to none",
       R"({"per_account_preferences":[{"key":"1","value":{"mount_point_path":"H"}}]})", "G",
       "place H:\\ [1] " + per + "\n" + "place G:\\ [] " + policy + "\n"},
      {"a default without the per-account value", std::nullopt, "~\\Google Drive",
       "place C:\\Users\\me\\Google Drive [] " + policy + "\n"},
      {"malformed JSON: skipped whole, the default still read", "{\"per_account_preferences\":[",
       "G", "place G:\\ [] " + policy + "\n" + "skipped " + per + ": JSON として読めません\n"},
      {"no list", R"({"per_account_preferences":{"key":"1"}})", std::nullopt,
       "skipped " + per + ": per_account_preferences の配列がありません\n"},
      {"bad entries skipped one by one, the good one kept",
       R"({"per_account_preferences":[7,{"value":{}},{"key":"..\\x"},)"
       R"({"key":"4","value":"H"},{"key":"5","value":{"mount_point_path":8}},)"
       R"({"key":"6","value":{"mount_point_path":"Drive"}},)"
       R"({"key":"7","value":{"mount_point_path":"I","new_field":[1,{"x":null}]}},)"
       R"({"key":"7","value":{"mount_point_path":"J"}}]})",
       std::nullopt,
       "place I:\\ [7] " + per + "\n" + "skipped " + per +
           ": 項目 1: オブジェクトではありません\n" + "skipped " + per +
           ": 項目 2: key（アカウントのフォルダ名）がありません\n" + "skipped " + per +
           ": 項目 3: key がフォルダ名ではありません: \"..\\\\x\"\n" + "skipped " + per +
           ": アカウント 4: value がオブジェクトではありません\n" + "skipped " + per +
           ": アカウント 5: mount_point_path が文字列ではありません\n" + "skipped " + per +
           ": アカウント 7: 2 度目の項目です（最初の項目を使います）\n" + "skipped " + per +
           ": アカウント 6: ドライブ文字でも絶対パスでもありません: \"Drive\"\n"},
      {"a default naming an unset variable", kRealValue, "%GDRIVE%\\x",
       "place H:\\ [110491674870980670478] " + per + "\n" + "skipped " + policy +
           ": 環境変数 %GDRIVE% が設定されていません: \"%GDRIVE%\\\\x\"\n"},
      {"a relative default", std::nullopt, "Google Drive",
       "skipped " + policy + ": ドライブ文字でも絶対パスでもありません: \"Google Drive\"\n"},
  };
  const EnvLookup env = env_of({{"USERPROFILE", "C:\\Users\\me"}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<RegistryText> per_account =
        c.per_account ? std::optional(RegistryText{*c.per_account, per}) : std::nullopt;
    const std::optional<RegistryText> default_mount =
        c.default_mount ? std::optional(RegistryText{*c.default_mount, policy}) : std::nullopt;
    ClientRecords records;
    _registry_places(per_account, default_mount, "C:\\Users\\me", env, records);
    EXPECT_EQ(shown(records), c.expected);
    for (const RecordedPlace& place : records.places) {
      EXPECT_EQ(place.kind, PlaceKind::stream_root);
    }
  }
}

}  // namespace
}  // namespace vantrel::resolve

// The client's registry values read from the registry itself: which of the three keys holding
// DefaultMountPoint wins, values of both text types, and places that are not folders.
#include <gtest/gtest.h>

#include <string>

#include "support/drivefs_registry.h"
#include "support/testing.h"
#include "vantrel/json.h"
#include "vantrel/resolve/client_records.h"

namespace vantrel::resolve {
namespace {

using testing::DriveFsRegistry;
using testing::kDriveFsMachineKey;
using testing::kDriveFsPolicyKey;
using testing::kDriveFsUserKey;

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

std::string read_shown() {
  ClientRecords records;
  _read_registry_preferences(records);
  return shown(records);
}

TEST(RegistryPreferencesWin32, ReadsTheClientsValues) {
  const DriveFsRegistry registry;
  const testing::TempDir tmp;
  const std::string profile = tmp / "Users\\山田";
  const testing::ScopedEnv env("USERPROFILE", profile);
  for (const char* folder : {"Folder mount", "Policy", "User", "Machine"}) {
    testing::make_dirs(profile + "\\" + folder);
  }
  EXPECT_EQ(read_shown(), "");

  // C: always exists; the folder named by account 3 does not.
  const std::string per = std::string(kDriveFsUserKey) + "\\PerAccountPreferences";
  const std::string gone = profile + "\\Gone";
  registry.set(kDriveFsUserKey, "PerAccountPreferences",
               R"({"per_account_preferences":[{"key":"1","value":{"mount_point_path":"C"}},)"
               R"({"key":"2","value":{"mount_point_path":)" +
                   json::json_string(profile + "\\Folder mount") + "}}," +
                   R"({"key":"3","value":{"mount_point_path":)" + json::json_string(gone) + "}}," +
                   R"({"key":"4","value":{"machine_root_doc_id":"1BBB"}}]})");
  registry.set(kDriveFsMachineKey, "DefaultMountPoint", "%USERPROFILE%\\Machine");
  // REG_EXPAND_SZ comes back expanded by the system; the text is the same either way.
  registry.set(kDriveFsUserKey, "DefaultMountPoint", "%USERPROFILE%\\User", "REG_EXPAND_SZ");
  registry.set(kDriveFsPolicyKey, "DefaultMountPoint", "~\\Policy");
  const std::string accounts =
      "place C:\\ [1] " + per + "\n" + "place " + profile + "\\Folder mount [2] " + per + "\n";
  const std::string missing = "skipped " + per + ": 記録されたフォルダがありません: " + gone + "\n";
  EXPECT_EQ(read_shown(), accounts + "place " + profile + "\\Policy [4] " + kDriveFsPolicyKey +
                              "\\DefaultMountPoint\n" + missing);

  registry.remove(kDriveFsPolicyKey, "DefaultMountPoint");
  EXPECT_EQ(read_shown(), accounts + "place " + profile + "\\User [4] " + kDriveFsUserKey +
                              "\\DefaultMountPoint\n" + missing);

  // An empty value counts as none.
  registry.set(kDriveFsUserKey, "DefaultMountPoint", "");
  EXPECT_EQ(read_shown(), accounts + "place " + profile + "\\Machine [4] " + kDriveFsMachineKey +
                              "\\DefaultMountPoint\n" + missing);
}

}  // namespace
}  // namespace vantrel::resolve

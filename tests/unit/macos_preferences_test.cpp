// The Drive client's settings on macOS (`com.google.drivefs.settings`) read into the places
// they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/resolve/client_records.h"
#include "vantrel/sys/platform.h"

namespace vantrel::resolve {
namespace {

using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// As the client's settings could be written in the binary form (Python's plistlib):
//   plistlib.dumps({"PerAccountPreferences": json.dumps({"per_account_preferences": [
//       {"key": "110491674870980670478", "value": {
//           "mount_point_path": "~/Library/CloudStorage/GoogleDrive-a@example.com",
//           "machine_root_doc_id": "1AAA"}},
//       {"key": "114170809176153935306", "value": {"machine_root_doc_id": "1BBB"}}]},
//       separators=(",", ":")),
//     "DefaultMountPoint": "~/Library/CloudStorage/GoogleDrive-b@example.com",
//     "DisableLocalizedVirtualFolders": False}, fmt=plistlib.FMT_BINARY)
constexpr char kBinarySettingsBytes[] =
    "\x62\x70\x6C\x69\x73\x74\x30\x30\xD3\x01\x02\x03\x04\x05\x06\x5F\x10\x11\x44\x65\x66\x61\x75"
    "\x6C"
    "\x74\x4D\x6F\x75\x6E\x74\x50\x6F\x69\x6E\x74\x5F\x10\x1E\x44\x69\x73\x61\x62\x6C\x65\x4C\x6F"
    "\x63"
    "\x61\x6C\x69\x7A\x65\x64\x56\x69\x72\x74\x75\x61\x6C\x46\x6F\x6C\x64\x65\x72\x73\x5F\x10\x15"
    "\x50"
    "\x65\x72\x41\x63\x63\x6F\x75\x6E\x74\x50\x72\x65\x66\x65\x72\x65\x6E\x63\x65\x73\x5F\x10\x30"
    "\x7E"
    "\x2F\x4C\x69\x62\x72\x61\x72\x79\x2F\x43\x6C\x6F\x75\x64\x53\x74\x6F\x72\x61\x67\x65\x2F\x47"
    "\x6F"
    "\x6F\x67\x6C\x65\x44\x72\x69\x76\x65\x2D\x62\x40\x65\x78\x61\x6D\x70\x6C\x65\x2E\x63\x6F\x6D"
    "\x08"
    "\x5F\x10\xF1\x7B\x22\x70\x65\x72\x5F\x61\x63\x63\x6F\x75\x6E\x74\x5F\x70\x72\x65\x66\x65\x72"
    "\x65"
    "\x6E\x63\x65\x73\x22\x3A\x5B\x7B\x22\x6B\x65\x79\x22\x3A\x22\x31\x31\x30\x34\x39\x31\x36\x37"
    "\x34"
    "\x38\x37\x30\x39\x38\x30\x36\x37\x30\x34\x37\x38\x22\x2C\x22\x76\x61\x6C\x75\x65\x22\x3A\x7B"
    "\x22"
    "\x6D\x6F\x75\x6E\x74\x5F\x70\x6F\x69\x6E\x74\x5F\x70\x61\x74\x68\x22\x3A\x22\x7E\x2F\x4C\x69"
    "\x62"
    "\x72\x61\x72\x79\x2F\x43\x6C\x6F\x75\x64\x53\x74\x6F\x72\x61\x67\x65\x2F\x47\x6F\x6F\x67\x6C"
    "\x65"
    "\x44\x72\x69\x76\x65\x2D\x61\x40\x65\x78\x61\x6D\x70\x6C\x65\x2E\x63\x6F\x6D\x22\x2C\x22\x6D"
    "\x61"
    "\x63\x68\x69\x6E\x65\x5F\x72\x6F\x6F\x74\x5F\x64\x6F\x63\x5F\x69\x64\x22\x3A\x22\x31\x41\x41"
    "\x41"
    "\x22\x7D\x7D\x2C\x7B\x22\x6B\x65\x79\x22\x3A\x22\x31\x31\x34\x31\x37\x30\x38\x30\x39\x31\x37"
    "\x36"
    "\x31\x35\x33\x39\x33\x35\x33\x30\x36\x22\x2C\x22\x76\x61\x6C\x75\x65\x22\x3A\x7B\x22\x6D\x61"
    "\x63"
    "\x68\x69\x6E\x65\x5F\x72\x6F\x6F\x74\x5F\x64\x6F\x63\x5F\x69\x64\x22\x3A\x22\x31\x42\x42\x42"
    "\x22"
    "\x7D\x7D\x5D\x7D\x00\x08\x00\x0F\x00\x23\x00\x44\x00\x5C\x00\x8F\x00\x90\x00\x00\x00\x00\x00"
    "\x00"
    "\x02\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x01\x84";
const std::string kBinarySettings(kBinarySettingsBytes, sizeof kBinarySettingsBytes - 1);

constexpr char kAccountA[] = "110491674870980670478";
constexpr char kAccountB[] = "114170809176153935306";
constexpr char kMountA[] = "~/Library/CloudStorage/GoogleDrive-a@example.com";
constexpr char kMountB[] = "~/Library/CloudStorage/GoogleDrive-b@example.com";

// A settings file in the XML form, the dictionary's members written as given.
std::string _xml_settings(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" +
         members + "</dict>\n</plist>\n";
}

std::string _entry_xml(const std::string& key, const std::string& value_members) {
  return "<dict><key>key</key><string>" + key + "</string><key>value</key><dict>" + value_members +
         "</dict></dict>";
}

std::string _mount_xml(const std::string& path) {
  return "<key>mount_point_path</key><string>" + path + "</string>";
}

// One place as the test expects it: the path under the home folder ("~/...") or absolute.
struct Place {
  std::string path;
  std::string account;
  std::string source;
};

class MacosPreferences : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vantrel::testing::on_windows()) GTEST_SKIP() << "macOS paths";
    home_ = tmp_ / "home";
    vantrel::testing::make_dirs(home_ + "/Library/CloudStorage/GoogleDrive-a@example.com");
    vantrel::testing::make_dirs(home_ + "/Library/CloudStorage/GoogleDrive-b@example.com");
    vantrel::testing::make_dirs(tmp_ / "Volumes/GoogleDrive");
  }

  std::string expand(const std::string& path) const {
    if (path.starts_with("~/")) return home_ + path.substr(1);
    if (path.starts_with("{T}")) return tmp_.path() + path.substr(3);
    return path;
  }

  void expect_places(const ClientRecords& records, const std::vector<Place>& expected) const {
    ASSERT_EQ(records.places.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(records.places[i].path, expand(expected[i].path));
      EXPECT_EQ(records.places[i].kind, PlaceKind::stream_root);
      EXPECT_EQ(records.places[i].account, expected[i].account);
      EXPECT_EQ(records.places[i].source, expected[i].source);
    }
  }

  TempDir tmp_;
  std::string home_;
};

// Either form of the file, and either form of PerAccountPreferences (a JSON text, as in the
// Windows registry, or the same structure as property-list values): the same places.
TEST_F(MacosPreferences, NamesEachAccountsMountAndTheDefault) {
  const std::string json_text =
      R"({"per_account_preferences":[{"key":"110491674870980670478","value":{"mount_point_path":)"
      R"("~/Library/CloudStorage/GoogleDrive-a@example.com"}},{"key":"114170809176153935306",)"
      R"("value":{"machine_root_doc_id":"1BBB"}}]})";
  const std::string entries =
      _entry_xml(kAccountA, _mount_xml(kMountA)) +
      _entry_xml(kAccountB, "<key>machine_root_doc_id</key><string>1BBB</string>");
  const std::string default_mount =
      std::string("<key>DefaultMountPoint</key><string>") + kMountB + "</string>\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case kCases[] = {
      {"binary, JSON text", kBinarySettings},
      {"XML, JSON text", _xml_settings("<key>PerAccountPreferences</key><string>" + json_text +
                                       "</string>\n" + default_mount)},
      {"XML, dictionary",
       _xml_settings(
           "<key>PerAccountPreferences</key><dict><key>per_account_preferences</key><array>" +
           entries + "</array></dict>\n" + default_mount)},
      {"XML, the list alone", _xml_settings("<key>PerAccountPreferences</key><array>" + entries +
                                            "</array>\n" + default_mount)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ClientRecords records;
    _read_macos_preferences_files({{"/prefs.plist", c.bytes}}, home_, records);
    expect_places(records, {{kMountA, kAccountA, "/prefs.plist の PerAccountPreferences"},
                            {kMountB, "", "/prefs.plist の DefaultMountPoint"}});
    EXPECT_TRUE(records.skipped.empty());
  }
}

// Each setting from the strongest file that holds it, whatever the weaker ones say.
TEST_F(MacosPreferences, TheStrongerFileWinsEachSetting) {
  const std::string managed = _xml_settings("<key>DefaultMountPoint</key><string>" +
                                            expand("{T}/Volumes/GoogleDrive") + "</string>\n");
  ClientRecords records;
  _read_macos_preferences_files({{"/managed.plist", managed}, {"/user.plist", kBinarySettings}},
                                home_, records);
  expect_places(records, {{kMountA, kAccountA, "/user.plist の PerAccountPreferences"},
                          {"{T}/Volumes/GoogleDrive", "", "/managed.plist の DefaultMountPoint"}});
  ASSERT_EQ(records.skipped.size(), 1u);
  EXPECT_EQ(records.skipped[0].source, "/user.plist の DefaultMountPoint");
  EXPECT_NE(records.skipped[0].reason.find("/managed.plist"), std::string::npos);
}

// What cannot be used is said, with where it was, and the rest is still read.
TEST_F(MacosPreferences, SkipsWhatItCannotUseAndSaysWhere) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    std::vector<Place> places;
    std::vector<std::string> skipped_sources;
  };
  const std::string pap = "<key>PerAccountPreferences</key>";
  const std::string pap_source = "/p.plist の PerAccountPreferences";
  const Case kCases[] = {
      {"unreadable", std::nullopt, {}, {"/p.plist"}},
      {"no property list", "{\"DefaultMountPoint\": \"/x\"}", {}, {"/p.plist"}},
      {"a list, not a dictionary", "<plist><array/></plist>", {}, {"/p.plist"}},
      {"no setting of ours", _xml_settings("<key>Other</key><true/>"), {}, {}},
      {"PerAccountPreferences neither JSON nor a list",
       _xml_settings(pap + "<string>{per_account_preferences}</string>"),
       {},
       {pap_source}},
      {"PerAccountPreferences a number",
       _xml_settings(pap + "<integer>1</integer>"),
       {},
       {pap_source}},
      {"DefaultMountPoint not a text",
       _xml_settings("<key>DefaultMountPoint</key><true/>"),
       {},
       {"/p.plist の DefaultMountPoint"}},
      {"entries without a key, with a number for a path, a relative path, another user's home",
       _xml_settings(pap + "<array>" + "<dict><key>value</key><dict>" + _mount_xml(kMountB) +
                     "</dict></dict>" +
                     _entry_xml("1", "<key>mount_point_path</key><integer>7</integer>") +
                     _entry_xml("2", _mount_xml("Library/CloudStorage/GoogleDrive-a@example.com")) +
                     _entry_xml("3", _mount_xml("~other/GoogleDrive")) + "<string>x</string>" +
                     _entry_xml(kAccountA, _mount_xml(kMountA)) + "</array>"),
       {{kMountA, kAccountA, pap_source}},
       {pap_source, pap_source, pap_source, pap_source, pap_source}},
      {"a folder that does not exist, and one named with a trailing slash",
       _xml_settings(pap + "<array>" + _entry_xml("1", _mount_xml("~/Library/CloudStorage/Gone")) +
                     _entry_xml(kAccountB, _mount_xml(std::string(kMountB) + "/")) + "</array>"),
       {{kMountB, kAccountB, pap_source}},
       {pap_source}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ClientRecords records;
    _read_macos_preferences_files({{"/p.plist", c.bytes}}, home_, records);
    expect_places(records, c.places);
    std::vector<std::string> sources;
    for (const SkippedRecord& skipped : records.skipped) {
      sources.push_back(skipped.source);
      EXPECT_FALSE(skipped.reason.empty());
    }
    EXPECT_EQ(sources, c.skipped_sources);
  }
}

// The files in their places: the administrator's beside the user's (the simulated build keeps
// the system's folders in the home folder, where the machine's file is the user's).
TEST_F(MacosPreferences, ReadsTheFilesInTheirPlaces) {
  if (sys::kPlatform != sys::Platform::macos) GTEST_SKIP() << "macOS only";
  ScopedEnv env("HOME", home_);
  const std::string managed =
      home_ + "/Library/Managed Preferences/com.google.drivefs.settings.plist";
  const std::string user = home_ + "/Library/Preferences/com.google.drivefs.settings.plist";

  ClientRecords none;
  _read_macos_preferences(none);
  EXPECT_TRUE(none.places.empty());
  EXPECT_TRUE(none.skipped.empty());

  vantrel::testing::write_file(user, kBinarySettings);
  vantrel::testing::write_file(
      managed,
      _xml_settings(std::string("<key>DefaultMountPoint</key><string>") + kMountA + "</string>\n"));
  ClientRecords records;
  _read_macos_preferences(records);
  expect_places(records, {{kMountA, kAccountA, user + " の PerAccountPreferences"},
                          {kMountA, "", managed + " の DefaultMountPoint"}});
  ASSERT_EQ(records.skipped.size(), 1u);
  EXPECT_EQ(records.skipped[0].source, user + " の DefaultMountPoint");

  vantrel::testing::write_file(managed, "<plist>");
  ClientRecords malformed;
  _read_macos_preferences(malformed);
  ASSERT_EQ(malformed.places.size(), 2u);  // the user's file alone
  ASSERT_EQ(malformed.skipped.size(), 1u);
  EXPECT_EQ(malformed.skipped[0].source, managed);
}

}  // namespace
}  // namespace vantrel::resolve

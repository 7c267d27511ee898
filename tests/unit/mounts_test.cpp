/*
 * Checks how cloud roots and their folders are found on disk: find_cloud_roots over home layouts,
 * my_drive_path and my_drive_of choosing a My Drive folder, search_mounts merging recorded mirror
 * folders with fixed places, shared_drive_roots, the folder-name lists, and the helpers
 * _norm_variants and _joinpath_variants. Each test builds a real tree in a TempDir, points HOME
 * (and, where needed, USERPROFILE and the working folder) into it, and compares results with
 * expectations written with "{T}", which expand replaces with the temporary path. Cases tied to
 * one platform are filtered through applies against sys::kPlatform.
 */
#include "vantrel/resolve/mounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::resolve {
namespace {

using sys::Platform;
using vantrel::testing::build_tree;
using vantrel::testing::ScopedCwd;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// "マイドライブ" and "共有ドライブ" as NFC (as written) and NFD.
constexpr const char* kMyDriveJa = "マイドライブ";
const std::string kMyDriveJaNfd =
    "\xE3\x83\x9E\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x95\xE3\x82"
    "\x99";
// Used by the SharedDriveRoots and FolderNames tests as the decomposed shared-drives name that
// must be found beside the composed one.
const std::string kSharedJaNfd =
    "\xE5\x85\xB1\xE6\x9C\x89\xE3\x83\x88\xE3\x82\x99\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x95\xE3\x82"
    "\x99";

// Names of the client's other languages, decomposed as macOS stores them: Vietnamese My Drive
// and shared drives, Japanese other computers.
const std::string kMyDriveViNfd = sys::to_nfd("Drive của tôi");
const std::string kSharedViNfd = sys::to_nfd("Bộ nhớ dùng chung");
const std::string kOtherJaNfd = sys::to_nfd("その他のパソコン");

// `text` with every "{T}" replaced by the temporary folder.
std::string expand(const TempDir& tmp, std::string text) {
  // Replaces occurrences left to right, each search starting where the last replacement began;
  // text without "{T}" comes back unchanged.
  for (size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
    text.replace(at, 3, tmp.path());
  }
  return text;
}

std::vector<std::string> expand_all(const TempDir& tmp, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) out.push_back(expand(tmp, text));
  return out;
}

// Expected paths: expanded, with "/" written as the tool joins names.
std::string expand_path(const TempDir& tmp, const std::string& text) {
  return vantrel::testing::native_path(expand(tmp, text));
}

std::vector<std::string> expand_paths(const TempDir& tmp, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) out.push_back(expand_path(tmp, text));
  return out;
}

// True only when the running build's platform is listed, so a case with an empty list never runs.
bool applies(const std::vector<Platform>& platforms) {
  return std::find(platforms.begin(), platforms.end(), sys::kPlatform) != platforms.end();
}

// One home layout: the tree under the temporary folder (HOME is {T}/home, the working
// folder {T}/cwd), USERPROFILE, and the roots expected in order.
struct RootsCase {
  const char* name;
  std::vector<Platform> platforms;
  std::vector<std::string> tree;
  std::optional<std::string> userprofile;
  std::vector<std::string> expected;
};

// home/ and cwd/ are built before the case's own tree so HOME and the working folder exist even
// when the case adds nothing. A null userprofile is passed to ScopedEnv as nullopt, which the
// "USERPROFILE unset" case relies on. Roots are compared in order.
void check_roots(const RootsCase& c) {
  SCOPED_TRACE(c.name);
  TempDir tmp;
  build_tree(tmp.path(), {"home/", "cwd/"});
  build_tree(tmp.path(), expand_all(tmp, c.tree));
  ScopedEnv env(
      {{"HOME", tmp / "home"},
       {"USERPROFILE", c.userprofile ? std::optional(expand(tmp, *c.userprofile)) : std::nullopt}});
  ScopedCwd cwd(tmp / "cwd");
  EXPECT_EQ(find_cloud_roots(), expand_paths(tmp, c.expected));
}

// The relative form builds the tree and the "{T}" form names the expected root; both join only
// with adjacent string literals.
#define CS "home/Library/CloudStorage/"
#define CS_T "{T}/home/Library/CloudStorage/"

// In the first case only entries whose names begin exactly with "GoogleDrive-" count, a plain file
// among them, while "googledrive-c", "xGoogleDrive-d" and "OneDrive-x" do not. Sorting by code
// point puts "GoogleDrive-Z" (0x5A) before "GoogleDrive-a" (0x61). A ~/GoogleDrive link adds the
// parent of its target only when the target's last name is a My Drive name in either form, placing
// it first if it lies outside CloudStorage. Entries whose resolved path matches one already taken
// are dropped, the earlier one kept.
TEST(FindCloudRoots, MacosLayouts) {
  if (sys::kPlatform != Platform::macos) GTEST_SKIP() << "macOS layout";
  const std::vector<Platform> mac = {Platform::macos};
  const RootsCase kCases[] = {
      {"accounts sorted by code point, only GoogleDrive-* entries of any kind",
       mac,
       {CS "GoogleDrive-b/", CS "GoogleDrive-a/My Drive/", CS "GoogleDrive-Z/",
        CS "GoogleDrive-file", CS "OneDrive-x/", CS "googledrive-c/", CS "xGoogleDrive-d/"},
       std::nullopt,
       {CS_T "GoogleDrive-Z", CS_T "GoogleDrive-a", CS_T "GoogleDrive-b", CS_T "GoogleDrive-file"}},
      {"link into the second account keeps the order",
       mac,
       {CS "GoogleDrive-a/My Drive/", CS "GoogleDrive-b/My Drive/",
        "home/GoogleDrive -> {T}/" CS "GoogleDrive-b/My Drive"},
       std::nullopt,
       {CS_T "GoogleDrive-a", CS_T "GoogleDrive-b"}},
      {"relative link into the second account keeps the order",
       mac,
       {CS "GoogleDrive-a/My Drive/", CS "GoogleDrive-b/My Drive/",
        "home/GoogleDrive -> Library/CloudStorage/GoogleDrive-b/My Drive"},
       std::nullopt,
       {CS_T "GoogleDrive-a", CS_T "GoogleDrive-b"}},
      {"link outside CloudStorage puts its folder first",
       mac,
       {CS "GoogleDrive-a/My Drive/", "Volumes/Drive/My Drive/",
        "home/GoogleDrive -> {T}/Volumes/Drive/My Drive"},
       std::nullopt,
       {"{T}/Volumes/Drive", CS_T "GoogleDrive-a"}},
      {"link to a Japanese My Drive without CloudStorage",
       mac,
       {std::string("Volumes/Drive/") + kMyDriveJa + "/",
        std::string("home/GoogleDrive -> {T}/Volumes/Drive/") + kMyDriveJa},
       std::nullopt,
       {"{T}/Volumes/Drive"}},
      {"link to the NFD form of a Japanese My Drive, as macOS stores it",
       mac,
       {CS "GoogleDrive-a/", "Volumes/Drive/" + kMyDriveJaNfd + "/",
        "home/GoogleDrive -> {T}/Volumes/Drive/" + kMyDriveJaNfd},
       std::nullopt,
       {"{T}/Volumes/Drive", CS_T "GoogleDrive-a"}},
      {"link to a My Drive of another language",
       mac,
       {CS "GoogleDrive-a/", "Volumes/Drive/" + kMyDriveViNfd + "/",
        "home/GoogleDrive -> {T}/Volumes/Drive/" + kMyDriveViNfd},
       std::nullopt,
       {"{T}/Volumes/Drive", CS_T "GoogleDrive-a"}},
      {"link to a Google Drive folder is ignored",
       mac,
       {CS "GoogleDrive-a/", "Volumes/Drive/Google Drive/",
        "home/GoogleDrive -> {T}/Volumes/Drive/Google Drive"},
       std::nullopt,
       {CS_T "GoogleDrive-a"}},
      {"link to a folder of another name is ignored",
       mac,
       {"Volumes/Drive/Stuff/", "home/GoogleDrive -> {T}/Volumes/Drive/Stuff"},
       std::nullopt,
       {}},
      {"dangling link is ignored",
       mac,
       {CS "GoogleDrive-a/", "home/GoogleDrive -> {T}/missing/My Drive"},
       std::nullopt,
       {CS_T "GoogleDrive-a"}},
      {"entry with the resolved form of the link's folder is dropped",
       mac,
       {"Volumes/a/My Drive/", CS "GoogleDrive-a -> {T}/Volumes/a",
        "home/GoogleDrive -> {T}/Volumes/a/My Drive"},
       std::nullopt,
       {"{T}/Volumes/a"}},
      {"two entries with one resolved form: the first stays",
       mac,
       {CS "GoogleDrive-a/", CS "GoogleDrive-b -> GoogleDrive-a"},
       std::nullopt,
       {CS_T "GoogleDrive-a"}},
      {"CloudStorage that is a file", mac, {"home/Library/CloudStorage"}, std::nullopt, {}},
      {"nothing at all", mac, {}, std::nullopt, {}},
  };
  for (const RootsCase& c : kCases) check_roots(c);
}

// Candidates come in a fixed order: home's "Google Drive", home's "My Drive", then USERPROFILE's
// "Google Drive". A USERPROFILE equal to HOME adds nothing, and on windows letter case is ignored
// in that comparison. Cases tagged windows run only where sys::kPlatform is windows while
// on_windows() is false.
TEST(FindCloudRoots, WindowsAndOtherLayouts) {
  if (sys::kPlatform == Platform::macos) GTEST_SKIP() << "Windows and other systems";
  // The drive letters here are folders of the working folder, and HOME is the home folder.
  if (vantrel::testing::on_windows()) GTEST_SKIP() << "real drive letters: the Windows e2e tests";
  const std::vector<Platform> both = {Platform::windows, Platform::other};
  const RootsCase kCases[] = {
      {"home candidates in order, then USERPROFILE",
       both,
       {"home/Google Drive/", "home/My Drive/", "profile/Google Drive/"},
       "{T}/profile",
       {"{T}/home/Google Drive", "{T}/home/My Drive", "{T}/profile/Google Drive"}},
      {"USERPROFILE naming the home folder",
       both,
       {"home/Google Drive/"},
       "{T}/home",
       {"{T}/home/Google Drive"}},
      {"USERPROFILE unset", both, {"home/Google Drive/"}, std::nullopt, {"{T}/home/Google Drive"}},
      {"USERPROFILE differing in letter case only",
       {Platform::windows},
       {"home/Google Drive/", "HOME/Google Drive/"},
       "{T}/HOME",
       {"{T}/home/Google Drive"}},
      {"USERPROFILE differing in letter case only",
       {Platform::other},
       {"home/Google Drive/", "HOME/Google Drive/"},
       "{T}/HOME",
       {"{T}/home/Google Drive", "{T}/HOME/Google Drive"}},
      {"a file is no root", both, {"home/Google Drive", "home/My Drive"}, std::nullopt, {}},
      {"drive letters D to Z holding a stream root's folders or My Drive's link, after the home "
       "folder",
       {Platform::windows},
       {"home/My Drive/", "cwd/C:/My Drive/", "cwd/D:/My Drive.lnk", "cwd/D:/Other computers/",
        "cwd/E:/.shortcut-targets-by-id/", "cwd/F:/My Drive/", "cwd/G:/Shared drives/", "cwd/H:/",
        "cwd/I:/Other/", std::string("cwd/J:/") + kMyDriveJa + "/", "cwd/K:/My Drive",
        "cwd/L:/Meu Drive/", "cwd/M:/" + kSharedViNfd + "/", "cwd/Z:/My Drive/"},
       std::nullopt,
       {"{T}/home/My Drive", "D:/", "E:/", "F:/", "G:/", "J:/", "L:/", "M:/", "Z:/"}},
      // Elsewhere "G:" is a relative name: a folder of that name in the working folder is
      // no drive.
      {"no drive letters outside Windows",
       {Platform::other},
       {"home/My Drive/", "cwd/G:/My Drive/", std::string("cwd/J:/") + kMyDriveJa + "/"},
       std::nullopt,
       {"{T}/home/My Drive"}},
      {"a drive letter with the resolved form of a home candidate is dropped",
       both,
       {"home/Google Drive/My Drive/", "cwd/G: -> {T}/home/Google Drive"},
       std::nullopt,
       {"{T}/home/Google Drive"}},
      {"resolved forms differing in letter case",
       {Platform::windows},
       {"home/Google Drive/", "home/GOOGLE DRIVE/My Drive/", "cwd/G: -> {T}/home/GOOGLE DRIVE"},
       std::nullopt,
       {"{T}/home/Google Drive"}},
      {"nothing at all", both, {}, "{T}/home", {}},
  };
  // Cases for other platforms are passed over silently, so a layout split by platform lists the
  // same name twice with different expectations.
  for (const RootsCase& c : kCases) {
    if (applies(c.platforms)) check_roots(c);
  }
}

// Names are tried in a fixed order: the Japanese name (NFC, then NFD), "My Drive", then the next
// probed name, then other languages in list order. Only after those may an ordinary folder be
// taken. The ~/GoogleDrive link is the last resort and is returned resolved, while a link inside
// the root is returned as joined. Any other outcome throws VantrelError with code S2.
TEST(MyDrivePath, FindsTheFolderOfARoot) {
  struct Case {
    const char* name;
    std::vector<std::string> tree;        // the root is {T}/root, HOME is {T}/home
    std::optional<std::string> expected;  // none: S2
  };
  const Case kCases[] = {
      {"Japanese name before English",
       {std::string("root/") + kMyDriveJa + "/", "root/My Drive/"},
       "{T}/root/マイドライブ"},
      {"Japanese name stored as NFD, found through its second variant",
       {"root/" + kMyDriveJaNfd + "/"},
       "{T}/root/" + kMyDriveJaNfd},
      {"My Drive before Google Drive",
       {"root/Google Drive/", "root/My Drive/"},
       "{T}/root/My Drive"},
      {"Google Drive before any other folder",
       {"root/Work/", "root/Google Drive/"},
       "{T}/root/Google Drive"},
      {"a link is returned as joined",
       {"elsewhere/x/", "root/My Drive -> {T}/elsewhere/x"},
       "{T}/root/My Drive"},
      {"a name of another language when the usual ones are missing",
       {"root/Work/", "root/Meu Drive/", "root/Archive/"},
       "{T}/root/Meu Drive"},
      {"a name of another language stored as NFD",
       {"root/Work/", "root/" + kMyDriveViNfd + "/"},
       "{T}/root/" + kMyDriveViNfd},
      {"the usual names before those of other languages",
       {"root/Meu Drive/", "root/Mi unidad/", "root/Google Drive/"},
       "{T}/root/Google Drive"},
      {"of two other languages, the earlier in the list",
       {"root/" + kMyDriveViNfd + "/", "root/Meine Ablage/", "root/Mi unidad/"},
       "{T}/root/Mi unidad"},
      {"a file with a My Drive name of another language is passed over",
       {"root/Meu Drive", "root/Shared drives/", "root/Work/"},
       "{T}/root/Work"},
      // A mirrored My Drive's own folders are the user's: never one of them for My Drive.
      {"no ordinary folder where the root holds none of a stream root's folders",
       {"root/Archive/", "root/Work/", "root/Other computers/"},
       std::nullopt},
      {"an ordinary folder beside the shortcut targets alone",
       {"root/.shortcut-targets-by-id/", "root/Work/"},
       "{T}/root/Work"},
      {"the first folder that is neither hidden, skipped nor shared",
       {"root/.shortcut-targets-by-id/", "root/content_cache/", "root/.tmp/", "root/.Trash/",
        "root/Other computers/", "root/Shared drives/", "root/共有ドライブ/", "root/.hidden/",
        "root/" + kOtherJaNfd + "/", "root/その他のパソコン/", "root/Drives compartilhados/",
        "root/" + kSharedViNfd + "/", "root/Notes", "root/My Drive", "root/Meu Drive",
        "root/Work/"},
       "{T}/root/Work"},
      {"~/GoogleDrive when nothing qualifies, wherever it leads",
       {"root/content_cache/", "elsewhere/Mine/", "home/GoogleDrive -> {T}/elsewhere/Mine"},
       "{T}/elsewhere/Mine"},
      {"nothing qualifies", {"root/Shared drives/", "root/.tmp/", "root/file"}, std::nullopt},
      {"the root is missing", {}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cases whose tree this file system cannot hold are skipped rather than failed.
    if (!vantrel::testing::can_build_tree(c.tree)) continue;
    TempDir tmp;
    build_tree(tmp.path(), {"home/"});
    build_tree(tmp.path(), expand_all(tmp, c.tree));
    ScopedEnv env({{"HOME", tmp / "home"}});
    const std::string root = tmp / "root";
    if (c.expected) {
      EXPECT_EQ(my_drive_path(root), expand_path(tmp, *c.expected));
      continue;
    }
    // ADD_FAILURE records a call that returns; an exception of another type escapes the catch and
    // fails the test.
    try {
      my_drive_path(root);
      ADD_FAILURE() << "no failure";
    } catch (const errors::VantrelError& error) {
      EXPECT_EQ(error.code(), "S2");
      EXPECT_EQ(error.message(),
                "マイドライブのローカルパスが見つかりません。 Google Drive for Desktop "
                "を確認してください: https://www.google.com/drive/download/");
    }
  }
}

// What a mount search gives: "path|kind|account|recorded", kind "S" or "M".
std::vector<std::string> described(const TempDir& tmp, const std::vector<Mount>& mounts) {
  std::vector<std::string> out;
  for (const Mount& mount : mounts) {
    std::string path = mount.path;
    if (path.starts_with(tmp.path())) path = "{T}" + path.substr(tmp.path().size());
    out.push_back(path + "|" + (mount.is_mirror() ? "M" : "S") + "|" + mount.account + "|" +
                  (mount.recorded ? "recorded" : "fixed"));
  }
  return out;
}

// Recorded mirrors come first in the order they were stored, then fixed places. In the third case,
// {T}/chosen (222) and {T}/home/My Drive (111) lead, and the fixed home/My Drive is dropped as the
// same folder, leaving home/Google Drive as the only fixed entry. On macOS a volume named
// GoogleDrive-<n> carries account <n> only when the client's per-account folder for <n> exists:
// 104 does, 999 does not. GoogleDriveX and Other are no mounts.
TEST(SearchMounts, RecordsFirstThenFixedPlacesEachOfItsKind) {
  if (vantrel::testing::on_windows()) GTEST_SKIP() << "real drive letters: the Windows e2e tests";
  struct Case {
    const char* name;
    std::vector<Platform> platforms;
    std::vector<std::string> tree;  // HOME is {T}/home, the working folder {T}/cwd
    std::vector<std::pair<std::string, std::string>> recorded;  // mirror folders and accounts
    std::vector<std::string> expected;  // as `described` gives them, "/" for the separator
  };
  const std::vector<Platform> not_mac = {Platform::windows, Platform::other};
  const Case kCases[] = {
      {"a fixed place holding none of a stream root's folders is a mirrored My Drive",
       not_mac,
       {"home/Google Drive/My Drive/", "home/My Drive/Archive/", "home/My Drive/Work/"},
       {},
       {"{T}/home/Google Drive|S||fixed", "{T}/home/My Drive|M||fixed"}},
      {"a localized stream root is a stream root: its names are found in its listing",
       not_mac,
       {"home/Google Drive/" + kMyDriveViNfd + "/", "home/My Drive/" + kOtherJaNfd + "/"},
       {},
       {"{T}/home/Google Drive|S||fixed", "{T}/home/My Drive|S||fixed"}},
      {"a recorded mirror comes first; the fixed place of the same folder is dropped",
       not_mac,
       {"home/Google Drive/My Drive/", "home/My Drive/Work/", "chosen/"},
       {{"{T}/chosen", "222"}, {"{T}/home/My Drive", "111"}},
       {"{T}/chosen|M|222|recorded", "{T}/home/My Drive|M|111|recorded",
        "{T}/home/Google Drive|S||fixed"}},
      {"the letter of a mirrored My Drive: its link file and a shared drive",
       {Platform::windows},
       {"cwd/G:/My Drive.lnk", "cwd/G:/Shared drives/Team/", "chosen/"},
       {{"{T}/chosen", "222"}},
       {"{T}/chosen|M|222|recorded", "G:/|S||fixed"}},
      {"older macOS layouts: the volumes, tied to an account the client keeps a folder for, "
       "the link to a stream root, a mirrored My Drive",
       {Platform::macos},
       {CS "GoogleDrive-a@example.com/My Drive/", "home/Volumes/GoogleDrive/My Drive/",
        "home/Volumes/GoogleDrive-104/My Drive/", "home/Volumes/GoogleDrive-999/Shared drives/",
        "home/Volumes/GoogleDriveX/My Drive/", "home/Volumes/Other/My Drive/",
        "home/Library/Application Support/Google/DriveFS/104/", "elsewhere/My Drive/",
        "home/Google Drive -> {T}/elsewhere", "home/My Drive/Work/"},
       {},
       {CS_T "GoogleDrive-a@example.com|S||fixed", "{T}/home/Volumes/GoogleDrive|S||fixed",
        "{T}/home/Volumes/GoogleDrive-104|S|104|fixed", "{T}/home/Volumes/GoogleDrive-999|S||fixed",
        "{T}/home/Google Drive|S||fixed", "{T}/home/My Drive|M||fixed"}},
      {"macOS: the link to the first volume is the same mount; a link to a user's folder is "
       "none",
       {Platform::macos},
       {"home/Volumes/GoogleDrive/My Drive/", "home/Google Drive -> {T}/home/Volumes/GoogleDrive",
        "home/My Drive -> {T}/home/Volumes/GoogleDrive/My Drive"},
       {},
       {"{T}/home/Volumes/GoogleDrive|S||fixed"}},
  };
  for (const Case& c : kCases) {
    if (!applies(c.platforms)) continue;
    SCOPED_TRACE(c.name);
    TempDir tmp;
    build_tree(tmp.path(), {"home/", "cwd/"});
    build_tree(tmp.path(), expand_all(tmp, c.tree));
    // The environment is switched to the fake home before any record is written, so the database
    // lands in that home's client folder where search_mounts reads it.
    vantrel::testing::DriveHome home(tmp / "home");
    ScopedEnv env = vantrel::testing::use_home(home.home());
    ScopedCwd cwd(tmp / "cwd");
    if (!c.recorded.empty()) {
      vantrel::testing::RootPreferenceDb db(home.drivefs_dir() + "/root_preference_sqlite.db");
      for (const auto& [path, account] : c.recorded) {
        // The account string also serves as root_path, and last_seen carries the expanded mirror
        // path the search is expected to report.
        db.add_root({.media_id = "m",
                     .root_path = account,
                     .account = account,
                     .last_seen = expand(tmp, path)});
      }
    }
    const MountSearch search = search_mounts();
    EXPECT_EQ(described(tmp, search.mounts), c.expected);
    // None of these layouts should yield a skipped place; an entry here would mean a candidate was
    // found but rejected.
    EXPECT_TRUE(search.skipped.empty());
  }
}

// Asked for mount 0, a mirror folder gives its own path and a stream root gives its own My Drive
// folder if present. Otherwise it falls back to the mirror of the same account, or, with no
// account, to the single mirror. A missing account mirror or two candidate mirrors throw.
TEST(MyDriveOf, AStreamRootWithoutItsFolderTakesItsAccountsMirror) {
  struct Case {
    const char* name;
    std::vector<Mount> mounts;            // "{T}" for the temporary folder
    std::optional<std::string> expected;  // none: S2
  };
  const auto stream = [](std::string path, std::string account) {
    return Mount{.path = std::move(path), .kind = MountKind::stream_root, .account = account};
  };
  const auto mirror = [](std::string path, std::string account) {
    return Mount{.path = std::move(path), .kind = MountKind::mirror_folder, .account = account};
  };
  const Case kCases[] = {
      {"a mirror folder is its own My Drive", {mirror("{T}/a", "1")}, "{T}/a"},
      {"a stream root's own folder first",
       {stream("{T}/root", "1"), mirror("{T}/a", "1")},
       "{T}/root/My Drive"},
      {"the same account's mirror",
       {stream("{T}/bare", "2"), mirror("{T}/a", "1"), mirror("{T}/b", "2")},
       "{T}/b"},
      {"tied to an account without a mirror",
       {stream("{T}/bare", "3"), mirror("{T}/a", "")},
       std::nullopt},
      {"tied to no account: the only mirror",
       {stream("{T}/bare", ""), mirror("{T}/a", "1")},
       "{T}/a"},
      {"tied to no account among two mirrors",
       {stream("{T}/bare", ""), mirror("{T}/a", "1"), mirror("{T}/b", "2")},
       std::nullopt},
  };
  TempDir tmp;
  // Built once for all cases: root holds a My Drive folder, bare holds only Shared drives, and a
  // and b are plain folders the mirrors point to.
  build_tree(tmp.path(), {"home/", "root/My Drive/", "bare/Shared drives/", "a/", "b/"});
  ScopedEnv env({{"HOME", tmp / "home"}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Mount> mounts = c.mounts;
    for (Mount& mount : mounts) mount.path = expand_path(tmp, mount.path);
    if (c.expected) {
      EXPECT_EQ(my_drive_of(mounts, 0), expand_path(tmp, *c.expected));
      continue;
    }
    EXPECT_THROW(my_drive_of(mounts, 0), errors::VantrelError);
  }
}

TEST(SharedDriveRoots, EveryVariantThatIsAFolder) {
  struct Case {
    std::vector<std::string> tree;
    std::vector<std::string> expected;  // in any order
    // Where the file system ignores letter case, when that changes what is found.
    std::optional<std::vector<std::string>> expected_ignoring_case = std::nullopt;
  };
  const Case kCases[] = {
      {{"root/Shared drives/", "root/共有ドライブ/", "root/" + kSharedJaNfd + "/"},
       {"{T}/root/Shared drives", "{T}/root/共有ドライブ", "{T}/root/" + kSharedJaNfd}},
      {{"root/Shared drives", "root/共有ドライブ/"}, {"{T}/root/共有ドライブ"}},
      // Other languages' names, composed or decomposed, beside the usual ones; files and
      // My Drive's names are not.
      {{"root/Shared drives/", "root/Drives compartilhados/", "root/" + kSharedViNfd + "/",
        "root/Drive partagés/", "root/Geteilte Ablagen", "root/Meu Drive/"},
       {"{T}/root/Shared drives", "{T}/root/Drives compartilhados", "{T}/root/" + kSharedViNfd,
        "{T}/root/Drive partagés"}},
      {{"root/shared drives/", "root/My Drive/"}, {}, {{"{T}/root/Shared drives"}}},
      {{}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.tree));
    TempDir tmp;
    build_tree(tmp.path(), c.tree);
    // Order is not part of the contract, so both lists are sorted before comparing.
    std::vector<std::string> found = shared_drive_roots(tmp / "root");
    std::vector<std::string> expected = expand_paths(
        tmp, c.expected_ignoring_case && vantrel::testing::names_ignore_case(tmp.path())
                 ? *c.expected_ignoring_case
                 : c.expected);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

// A name on disk is compared exactly, so each list must hold both forms of every name; the
// usual names stay first, where they are probed one by one.
TEST(FolderNames, EveryNameInBothFormsTheUsualOnesFirst) {
  // Each listed name must be recognised in its composed and decomposed form and appear exactly
  // once in its list.
  const auto check = [](const auto& names, bool (*is_member)(std::string_view)) {
    for (std::string_view name : names) {
      SCOPED_TRACE(std::string(name));
      EXPECT_TRUE(is_member(sys::to_nfc(name)));
      EXPECT_TRUE(is_member(sys::to_nfd(name)));
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
    }
  };
  check(MY_DRIVE_NAMES, is_my_drive_name);
  check(SHARED_DIR_NAMES, is_shared_dir_name);
  check(SKIP_DIR_NAMES, is_skip_dir_name);
  // The first MY_DRIVE_NAMES_PROBED entries are fixed in this exact order, the ones tried one at a
  // time before the rest of the list.
  EXPECT_EQ(std::vector<std::string_view>(MY_DRIVE_NAMES.begin(),
                                          MY_DRIVE_NAMES.begin() + MY_DRIVE_NAMES_PROBED),
            (std::vector<std::string_view>{"マイドライブ", kMyDriveJaNfd, "My Drive",
                                           LEGACY_MY_DRIVE_NAME}));
  EXPECT_EQ(std::vector<std::string_view>(SHARED_DIR_NAMES.begin(),
                                          SHARED_DIR_NAMES.begin() + SHARED_DIR_NAMES_PROBED),
            (std::vector<std::string_view>{"Shared drives", "共有ドライブ", kSharedJaNfd}));
}

// Variants are the string as written, then its NFC and NFD forms, with duplicates removed. ASCII
// and the empty string give one entry, a fully composed or fully decomposed name gives two, and a
// name mixing both forms gives three. Bytes that are not UTF-8 come back alone.
TEST(NormVariants, AsWrittenThenNfcThenNfd) {
  const std::string mixed_nfc = "ドブ";
  const std::string mixed = "ド\xE3\x83\x95\xE3\x82\x99";  // second letter decomposed
  const std::string mixed_nfd = "\xE3\x83\x88\xE3\x82\x99\xE3\x83\x95\xE3\x82\x99";
  struct Case {
    std::string s;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"abc", {"abc"}},
      {"", {""}},
      {kMyDriveJa, {kMyDriveJa, kMyDriveJaNfd}},
      {kMyDriveJaNfd, {kMyDriveJaNfd, kMyDriveJa}},
      {mixed, {mixed, mixed_nfc, mixed_nfd}},
      {"\xFF"
       "ド",
       {"\xFF"
        "ド"}},  // not UTF-8: left alone
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(_norm_variants(c.s), c.expected);
  }
}

// The chain is matched level by level against what is on disk: at each inner level the forms
// that are folders, in the order of the name variants; below a missing folder only the names
// as written; at the last level every form.
TEST(JoinpathVariants, FollowsTheFormsOnDiskLevelByLevel) {
  const std::string do_nfd = "\xE3\x83\x88\xE3\x82\x99";  // ド decomposed
  const std::string bu_nfd = "\xE3\x83\x95\xE3\x82\x99";  // ブ decomposed
  // Each level's name alternates between the two letters and ends in its level number, so the
  // twenty NFD parts match a single composed chain on disk.
  std::vector<std::string> deep_nfd;                      // 20 names, each with two forms
  std::string deep_nfc_dir;
  for (int level = 0; level < 20; ++level) {
    const std::string name = std::string(level % 2 == 0 ? "ド" : "ブ") + std::to_string(level);
    deep_nfd.push_back(sys::to_nfd(name));
    deep_nfc_dir += name + "/";
  }
  // rfind starting one before the trailing slash finds the slash ahead of the last name, and +1
  // keeps it, so the parent ends in "/" ready for the last name.
  std::string deep_nfc_parent =
      deep_nfc_dir.substr(0, deep_nfc_dir.rfind('/', deep_nfc_dir.size() - 2) + 1);
  const std::string last_nfd = deep_nfd.back();
  struct Case {
    const char* label;
    std::vector<std::string> disk;  // below the root
    std::vector<std::string> parts;
    std::vector<std::string> expected;  // below the root
  };
  const Case kCases[] = {
      {"no names", {}, {}, {""}},
      {"nothing on disk, one name: every form", {}, {"ド"}, {"ド", do_nfd}},
      {"nothing on disk: the names as written", {}, {"ド", "ブ"}, {"ド/ブ"}},
      {"stored decomposed, composed on disk", {"ド/"}, {do_nfd, bu_nfd}, {"ド/" + bu_nfd, "ド/ブ"}},
      {"a folder holding both forms: both, as written first",
       {"ド/", do_nfd + "/"},
       {"ド", "ブ"},
       {"ド/ブ", "ド/" + bu_nfd, do_nfd + "/ブ", do_nfd + "/" + bu_nfd}},
      {"a file where a folder should be", {"ド"}, {"ド", "ブ"}, {"ド/ブ"}},
      {"missing halfway: as written below it", {"ド/"}, {"ド", "ブ", "ド"}, {"ド/ブ/ド"}},
      {"twenty levels decomposed, composed on disk",
       {deep_nfc_dir},
       deep_nfd,
       {deep_nfc_parent + last_nfd, deep_nfc_dir.substr(0, deep_nfc_dir.size() - 1)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    const std::string root = tmp / "r";
    build_tree(root, c.disk);
    // The cases name paths with "/"; each name is joined with the platform's separator.
    std::vector<std::string> expected;
    // Each "/"-separated piece is added with sys::join; an empty expectation leaves the root
    // alone, matching the "no names" case.
    for (const std::string& path : c.expected) {
      std::string joined = root;
      for (size_t start = 0; start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        joined = sys::join(joined, path.substr(start, end - start));
        start = end + 1;
      }
      expected.push_back(joined);
    }
    EXPECT_EQ(_joinpath_variants(root, c.parts), expected);
  }
}

}  // namespace
}  // namespace vantrel::resolve

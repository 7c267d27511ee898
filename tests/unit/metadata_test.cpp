#include "vantrel/resolve/metadata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/cascade.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/unicode.h"
#include "vantrel/urlparse.h"

namespace vantrel::resolve {
namespace {

using testing::DriveHome;
using testing::Journal;
using testing::make_dirs;
using testing::make_symlink;
using testing::MetadataDb;
using testing::ScopedEnv;
using testing::set_mtime;
using testing::TempDir;
using testing::use_home;
using testing::write_file;

constexpr const char* kAccount1 = "118020937151236541221";
constexpr const char* kAccount2 = "104966702934152207713";
constexpr const char* kFallbackNote =
    "対象は未同期の可能性があるため、存在する親フォルダを開きます。";

// "データ" and "ガイド" in their composed (NFC) and decomposed (NFD) forms.
const std::string kDataNfc = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";
const std::string kDataNfd = "\xE3\x83\x86\xE3\x82\x99\xE3\x83\xBC\xE3\x82\xBF";
const std::string kGuideNfc = "\xE3\x82\xAC\xE3\x82\xA4\xE3\x83\x89";
const std::string kGuideNfd = "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99";

class Lookup : public ::testing::Test {
 protected:
  TempDir tmp;
  // Paths are written with "/" here and compared so: on Windows the tool joins with "\\".
  DriveHome home{testing::generic_path(tmp / "home")};
  ScopedEnv env = use_home(home.home());
  std::string root = home.add_mount("a@example.com");
  std::string my_drive = root + "/My Drive";

  ResolveResult resolve(const std::string& address, bool fallback = true) {
    ResolveResult result = resolve_parsed(urlparse::parse_drive_url(address), fallback);
    result.path = testing::generic_path(result.path);
    if (result.note) result.note = testing::generic_path(*result.note);
    return result;
  }
  static std::string folder(const std::string& id) {
    return "https://drive.google.com/drive/folders/" + id;
  }
  // The databases found, written with "/" as this fixture's paths are.
  static std::vector<std::string> databases() {
    std::vector<std::string> found = find_metadata_dbs();
    for (std::string& path : found) path = testing::generic_path(path);
    return found;
  }
  // The failure of a lookup that must fail: its code and message.
  std::pair<std::string, std::string> failure(const std::string& address, bool fallback = true) {
    try {
      const ResolveResult result = resolve(address, fallback);
      ADD_FAILURE() << "resolved to " << result.path;
    } catch (const errors::VantrelError& error) {
      return {error.code(), testing::generic_path(error.message())};
    }
    return {};
  }
  // A chain of folders from a My Drive root; returns the stable id of the last.
  static std::int64_t chain(MetadataDb& db, const std::vector<std::string>& titles,
                            const std::string& last_id) {
    std::optional<std::int64_t> parent;
    for (size_t i = 0; i < titles.size(); ++i) {
      const std::string id = i + 1 == titles.size() ? last_id : last_id + "-up" + std::to_string(i);
      parent = db.add_folder(id, titles[i], parent);
    }
    return *parent;
  }
};

TEST_F(Lookup, FindsFoldersFilesAndDocumentsThroughTheirChain) {
  MetadataDb db(home.account_db_path(kAccount1));
  const std::int64_t my_drive_id = db.add_folder("0AMyDriveRoot", "My Drive");
  const std::int64_t a = db.add_folder("1FolderA", "A", my_drive_id);
  const std::int64_t b = db.add_folder("1FolderB", "B", a);
  db.add_file("1FileF", "f.txt", b);
  db.add_file("1DocD", "企画書.gdoc", a, "application/vnd.google-apps.document");
  db.close();
  write_file(my_drive + "/A/B/f.txt");
  write_file(my_drive + "/A/企画書.gdoc");

  struct Case {
    std::string address;
    std::string expected;
  };
  const Case kCases[] = {
      {folder("1FolderB"), my_drive + "/A/B"},
      {"https://drive.google.com/file/d/1FileF/view", my_drive + "/A/B"},
      {"https://docs.google.com/document/d/1DocD/edit", my_drive + "/A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    const ResolveResult result = resolve(c.address);
    EXPECT_EQ(result.path, c.expected);
    EXPECT_EQ(result.source, SOURCE_METADATA);
    EXPECT_FALSE(result.note);
    EXPECT_FALSE(result.is_my_drive_root);
  }
  EXPECT_EQ(resolve(folder("1FolderB")).item_id, "1FolderB");
}

TEST_F(Lookup, TriesNameVariantsAndShorterSuffixes) {
  MetadataDb db(home.account_db_path(kAccount1));
  const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
  db.add_folder("1StoredNfd", kDataNfd, top);
  db.add_folder("1StoredNfc", kGuideNfc, top);
  const std::int64_t x = db.add_folder("1X", "X");
  const std::int64_t under_x = db.add_folder("1MyDriveUnderX", "My Drive", x);
  db.add_folder("1A", "A", under_x);
  db.close();
  make_dirs(my_drive + "/" + kDataNfc);
  make_dirs(my_drive + "/" + kGuideNfd);
  make_dirs(my_drive + "/A");

  struct Case {
    const char* label;
    const char* id;
    std::string expected;
  };
  const Case kCases[] = {
      {"NFD stored, NFC on disk", "1StoredNfd", my_drive + "/" + kDataNfc},
      {"NFC stored, NFD on disk", "1StoredNfc", my_drive + "/" + kGuideNfd},
      {"a top name with no folder", "1A", my_drive + "/A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const ResolveResult result = resolve(folder(c.id));
    EXPECT_EQ(result.path, c.expected);
    EXPECT_EQ(result.source, SOURCE_METADATA);
    EXPECT_FALSE(result.note);
  }
}

TEST_F(Lookup, FindsAChainWhicheverOfItsLevelsDifferInNormalForm) {
  // Six names with two forms each, stored composed: on disk one of them decomposed, the top
  // one or the bottom one, or every one of them.
  const auto names = [](const std::string& kana_nfc) {
    std::vector<std::string> out{"My Drive"};
    for (int i = 1; i <= 6; ++i) out.push_back(kana_nfc + std::to_string(i));
    return out;
  };
  const auto on_disk = [&](std::vector<std::string> names, size_t first, size_t last) {
    std::string path = root;
    for (size_t i = first; i <= last; ++i) names[i] = sys::to_nfd(names[i]);
    for (const std::string& name : names) path += "/" + name;
    make_dirs(path);
    return path;
  };
  MetadataDb db(home.account_db_path(kAccount1));
  chain(db, names("\xE3\x82\xAC"), "1LastInOtherForm");   // ガ
  chain(db, names("\xE3\x82\xAE"), "1FirstInOtherForm");  // ギ
  chain(db, names("\xE3\x82\xB0"), "1AllInOtherForm");    // グ
  db.close();
  const std::string last = on_disk(names("\xE3\x82\xAC"), 6, 6);
  const std::string first = on_disk(names("\xE3\x82\xAE"), 1, 1);
  const std::string all = on_disk(names("\xE3\x82\xB0"), 1, 6);

  EXPECT_EQ(resolve(folder("1LastInOtherForm"), false).path, last);
  EXPECT_EQ(resolve(folder("1FirstInOtherForm"), false).path, first);
  EXPECT_EQ(resolve(folder("1AllInOtherForm"), false).path, all);
}

TEST_F(Lookup, FindsSharedDriveItemsUnderTheSharedDrivesFolder) {
  MetadataDb db(home.account_db_path(kAccount1));
  // The client's chain may start at the shared-drives folder, or at the drive itself.
  const std::int64_t shared = db.add_folder("0ASharedTop", "Shared drives");
  const std::int64_t team = db.add_folder("0ATeam", "Team", shared);
  db.add_folder("1Docs", "Docs", team);
  const std::int64_t team2 = db.add_folder("0ATeam2", "Team2");
  db.add_folder("1Plans", "Plans", team2);
  db.close();
  make_dirs(root + "/Shared drives/Team/Docs");
  make_dirs(root + "/Shared drives/Team2/Plans");

  struct Case {
    const char* id;
    std::string expected;
    std::string_view source;
  };
  const Case kCases[] = {
      // Built first from the mount root; the same text from the shortened chain is dropped.
      {"1Docs", root + "/Shared drives/Team/Docs", SOURCE_METADATA},
      {"1Plans", root + "/Shared drives/Team2/Plans", SOURCE_SHARED},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const ResolveResult result = resolve(folder(c.id));
    EXPECT_EQ(result.path, c.expected);
    EXPECT_EQ(result.source, c.source);
    EXPECT_FALSE(result.note);
  }
}

TEST_F(Lookup, TakesTheFirstMountRootAndNotesTheOthers) {
  const std::string root2 = home.add_mount("b@example.com");
  MetadataDb db(home.account_db_path(kAccount1));
  const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
  db.add_folder("1A", "A", top);
  db.close();
  make_dirs(my_drive + "/A");
  make_dirs(root2 + "/My Drive/A");

  const ResolveResult result = resolve(folder("1A"));
  EXPECT_EQ(result.path, my_drive + "/A");
  EXPECT_EQ(result.source, SOURCE_METADATA);
  EXPECT_EQ(result.note, ambiguous_note(my_drive + "/A", 1));
}

TEST_F(Lookup, ReadsDatabasesNewestFirstAndAllOfThem) {
  MetadataDb newest(home.account_db_path(kAccount1));
  const std::int64_t top1 = newest.add_folder("0ARoot1", "My Drive");
  newest.add_folder("1Both", "InNewest", top1);
  newest.close();
  MetadataDb older(home.account_db_path(kAccount2));
  const std::int64_t top2 = older.add_folder("0ARoot2", "My Drive");
  older.add_folder("1OnlyOlder", "OnlyOlder", top2);
  older.add_folder("1Both", "InOlder", top2);
  older.close();
  set_mtime(newest.path(), 1'700'000'200);
  set_mtime(older.path(), 1'700'000'100);
  make_dirs(my_drive + "/OnlyOlder");
  make_dirs(my_drive + "/InNewest");
  make_dirs(my_drive + "/InOlder");

  EXPECT_EQ(resolve(folder("1OnlyOlder")).path, my_drive + "/OnlyOlder");
  const ResolveResult both = resolve(folder("1Both"));
  EXPECT_EQ(both.path, my_drive + "/InNewest");
  EXPECT_FALSE(both.note) << "one mount root: no note of several accounts";

  set_mtime(older.path(), 1'700'000'300);
  EXPECT_EQ(resolve(folder("1Both")).path, my_drive + "/InOlder");
}

TEST_F(Lookup, ReportsATombstoneEvenAfterAnEarlierMatch) {
  MetadataDb newest(home.account_db_path(kAccount1));
  const std::int64_t top = newest.add_folder("0ARoot1", "My Drive");
  newest.add_folder("1Gone", "Gone", top);
  newest.close();
  MetadataDb older(home.account_db_path(kAccount2));
  older.add({.id = "1Gone", .title = "Gone", .is_tombstone = true});
  older.close();
  set_mtime(newest.path(), 1'700'000'200);
  set_mtime(older.path(), 1'700'000'100);
  make_dirs(my_drive + "/Gone");

  EXPECT_EQ(failure(folder("1Gone")),
            std::make_pair(std::string("S8"),
                           std::string("このアイテムは削除済み、またはアクセスできません。")));
}

TEST_F(Lookup, FailsWithS9OnlyWhenNoDatabaseAnswered) {
  const std::string garbage = home.account_db_path(kAccount1);
  write_file(garbage, std::string(4096, 'x'));
  MetadataDb no_items(home.account_db_path(kAccount2), Journal::rollback);
  no_items.exec("DROP TABLE items");
  no_items.close();
  set_mtime(garbage, 1'700'000'200);
  set_mtime(no_items.path(), 1'700'000'100);

  // The message ends with the library's text for the last database in order.
  EXPECT_EQ(
      failure(folder("1Any")),
      std::make_pair(std::string("S9"),
                     std::string("Drive メタデータを読めませんでした（Drive 再起動後に再試行）: "
                                 "no such table: items")));

  // One database answers (without the item): the other's failure stays silent.
  MetadataDb fine(home.account_db_path("100000000000000000003"));
  fine.add_folder("0ARoot", "My Drive");
  fine.close();
  EXPECT_EQ(failure(folder("1Any")).first, "S4");
}

TEST_F(Lookup, ADatabaseWhoseChainCannotBeReadGivesNothing) {
  MetadataDb db(home.account_db_path(kAccount1), Journal::rollback);
  db.add_folder("1A", "A");
  db.exec("DROP TABLE stable_parents");
  db.close();
  make_dirs(root + "/A");
  EXPECT_EQ(failure(folder("1A")).first, "S4");
}

TEST_F(Lookup, FallsBackToTheNearestExistingFolderWhenAllowed) {
  MetadataDb db(home.account_db_path(kAccount1));
  const std::int64_t top = db.add_folder("0ARoot", "My Drive");
  const std::int64_t a = db.add_folder("1A", "A", top);
  const std::int64_t b = db.add_folder("1B", "B", a);
  db.add_folder("1C", "C", b);
  db.close();
  make_dirs(my_drive + "/A");

  const ResolveResult result = resolve(folder("1C"));
  EXPECT_EQ(result.path, my_drive + "/A");
  EXPECT_EQ(result.source, SOURCE_PARENT_FALLBACK);
  // The shorter suffixes lead to the mount root and its shortcut-target folder too, all under
  // the one mount root: no note of several accounts.
  EXPECT_EQ(result.note, kFallbackNote);
  EXPECT_EQ(failure(folder("1C"), false).first, "S4");

  // An exact match anywhere wins over every fallback.
  make_dirs(root + "/C");
  const ResolveResult exact = resolve(folder("1C"));
  EXPECT_EQ(exact.path, root + "/C");
  EXPECT_EQ(exact.source, SOURCE_METADATA);
}

TEST_F(Lookup, ToleratesOddChains) {
  MetadataDb db(home.account_db_path(kAccount1));
  db.add({.id = "1Untitled", .title = std::nullopt});
  const std::int64_t p = db.add_folder("1P", "P");
  const std::int64_t q = db.add_folder("1Q", "Q", p);
  db.add_parent(p, q);  // P and Q are each other's parents
  std::optional<std::int64_t> parent;
  std::string deep = root;
  for (int level = 1; level <= 70; ++level) {
    const std::string name = "L" + std::to_string(level);
    parent = db.add_folder(level == 70 ? "1Deep" : "1L" + std::to_string(level), name, parent);
    if (level >= 7) deep += "/" + name;
  }
  db.close();
  make_dirs(root + "/P/Q");
  make_dirs(deep);  // the 64 nearest names: L7 .. L70

  EXPECT_EQ(failure(folder("1Untitled"), false).first, "S4");
  EXPECT_EQ(resolve(folder("1Q")).path, root + "/P/Q");
  EXPECT_EQ(resolve(folder("1Deep")).path, deep);
}

TEST_F(Lookup, BuildsNoPathFromNamesThatAreNoSingleFolderName) {
  const bool windows = sys::kPlatform == sys::Platform::windows;
  MetadataDb db(home.account_db_path(kAccount1));
  const std::int64_t top = db.add_folder("0ARoot", "My Drive");
  const std::int64_t up1 = db.add_folder("1Up1", "..", top);
  const std::int64_t up2 = db.add_folder("1Up2", "..", up1);
  db.add_folder("1DotDot", "secret", up2);
  db.add_folder("1Slash", "../../secret", top);
  db.add_folder("1Nul", std::string("A\0../x", 6), top);
  db.add_folder("1Backslash", "..\\..\\secret", top);
  db.add_folder("1Kept", "Safe", up1);
  const std::int64_t empty = db.add_folder("1Empty", "", top);
  db.add_folder("1AfterEmpty", "A", empty);
  db.close();
  make_dirs(home.home() + "/secret");
  make_dirs(my_drive + "/A");
  make_dirs(root + "/Safe");
  if (!windows) make_dirs(my_drive + "/..\\..\\secret");

  struct Case {
    const char* id;
    std::optional<std::string> expected;  // no value: not found (S4)
  };
  const Case kCases[] = {
      {"1DotDot", std::nullopt},
      {"1Slash", std::nullopt},
      {"1Nul", std::nullopt},
      {"1Backslash", windows ? std::nullopt : std::optional(my_drive + "/..\\..\\secret")},
      // Suffixes that leave the name out are still tried.
      {"1Kept", root + "/Safe"},
      // An empty name joins as nothing.
      {"1AfterEmpty", my_drive + "/A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    if (c.expected) {
      EXPECT_EQ(resolve(folder(c.id), false).path, *c.expected);
    } else {
      EXPECT_EQ(failure(folder(c.id), false).first, "S4");
      // The fallback stays inside the mount root too.
      const ResolveResult fallback = resolve(folder(c.id));
      EXPECT_TRUE(fallback.path.starts_with(root)) << fallback.path;
    }
  }
}

TEST_F(Lookup, AnItemNoDatabaseHoldsIsNotFoundAndNothingIsFoundWithoutDatabases) {
  EXPECT_TRUE(find_metadata_dbs().empty());
  EXPECT_EQ(failure(folder("1Missing")).first, "S4");
  MetadataDb db(home.account_db_path(kAccount1));
  db.add_folder("0ARoot", "My Drive");
  db.close();
  EXPECT_EQ(failure(folder("1Missing")).first, "S4");
}

TEST_F(Lookup, FindsDatabasesOneLevelDownNewestFirst) {
  const std::string a = home.account_db_path(kAccount1);
  const std::string b = home.account_db_path(kAccount2);
  const std::string hidden = home.drivefs_dir() + "/.hidden/metadata_sqlite_db";
  for (const std::string& path : {a, b, hidden}) write_file(path);
  write_file(home.drivefs_dir() + "/" + kAccount1 + "/deeper/metadata_sqlite_db");
  write_file(home.drivefs_dir() + "/metadata_sqlite_db");
  set_mtime(a, 1'700'000'100);
  set_mtime(b, 1'700'000'300);
  set_mtime(hidden, 1'700'000'200);
  EXPECT_EQ(databases(), (std::vector<std::string>{b, hidden, a}));

  // Equal times keep the listing's order.
  for (const std::string& path : {a, b, hidden}) set_mtime(path, 1'700'000'000);
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(home.drivefs_dir())) {
    const std::string db = testing::generic_path(entry.path().string()) + "/metadata_sqlite_db";
    if (std::filesystem::exists(db)) listed.push_back(db);
  }
  EXPECT_EQ(databases(), listed);
}

TEST_F(Lookup, FindsDatabasesUnderLocalAppDataOutsideMacos) {
  if (sys::kPlatform == sys::Platform::macos) GTEST_SKIP() << "macOS keeps them in Library";
  const std::string local = tmp / "elsewhere/Local";
  const std::string db = local + "/Google/DriveFS/" + kAccount1 + "/metadata_sqlite_db";
  write_file(db);
  write_file(home.account_db_path(kAccount2));
  const ScopedEnv local_env({{"LOCALAPPDATA", local}});
  EXPECT_EQ(databases(), std::vector<std::string>{testing::generic_path(db)});
}

TEST(ParentChain, RebuildsNamesFromTheTopMostAncestorReached) {
  TempDir tmp;
  MetadataDb db(tmp / "metadata_sqlite_db");
  const std::int64_t top = db.add_folder("root", "My Drive");
  const std::int64_t a = db.add_folder("a", "A", top);
  const std::int64_t empty = db.add_folder("empty", "", a);
  const std::int64_t leaf = db.add_folder("leaf", "Leaf", empty);
  const std::int64_t untitled = db.add({.id = "untitled", .title = std::nullopt});
  const std::int64_t below_untitled = db.add_folder("below", "Below", untitled);
  const std::int64_t p = db.add_folder("p", "P");
  const std::int64_t q = db.add_folder("q", "Q", p);
  db.add_parent(p, q);
  const std::int64_t orphan = db.add_folder("orphan", "Orphan");
  db.add_parent(orphan, 999'999);  // a parent with no row
  std::optional<std::int64_t> parent;
  for (int level = 1; level <= 70; ++level) {
    parent = db.add_folder("deep" + std::to_string(level), "L" + std::to_string(level), parent);
  }
  db.close();
  std::vector<std::string> deep_names;
  for (int level = 7; level <= 70; ++level) deep_names.push_back("L" + std::to_string(level));

  struct Case {
    const char* label;
    std::int64_t stable_id;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"plain", leaf, {"My Drive", "A", "", "Leaf"}},     {"null title of the item", untitled, {}},
      {"null title above", below_untitled, {"Below"}},    {"cycle", q, {"P", "Q"}},
      {"parent without a row", orphan, {"Orphan"}},       {"no such item", 123, {}},
      {"70 levels: the 64 nearest", *parent, deep_names},
  };
  sys::SqliteDb con = sys::SqliteDb::open_read_only(tmp / "metadata_sqlite_db");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parent_chain(con, c.stable_id), c.expected);
  }
}

TEST(Pick, DropsSameResolvedPathsAndNotesTheOthersOfSeveralMounts) {
  if (!testing::symlinks_available()) GTEST_SKIP() << "same resolved paths come from a link";
  TempDir tmp;
  make_dirs(tmp / "real/a");
  make_dirs(tmp / "b");
  make_symlink(tmp / "real", tmp / "link");
  const auto match = [](const std::string& path, std::optional<std::string> note) {
    return ResolveResult{.path = path,
                         .item_id = "id",
                         .is_my_drive_root = false,
                         .source = "metadata",
                         .note = std::move(note)};
  };
  EXPECT_FALSE(_pick({}, 2));

  const std::optional<ResolveResult> single =
      _pick({match(tmp / "link/a", std::nullopt), match(tmp / "real/a", std::nullopt)}, 2);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->path, tmp / "link/a");
  EXPECT_FALSE(single->note);

  const std::vector<ResolveResult> several = {
      match(tmp / "real/a", std::nullopt), match(tmp / "b", std::nullopt),
      match(tmp / "link/a", std::nullopt), match(tmp / "missing", std::nullopt)};
  EXPECT_EQ(_pick(several, 2)->note, ambiguous_note(tmp / "real/a", 2));
  // One mount root is one account: the first is taken, and no note speaks of others.
  const std::optional<ResolveResult> one_mount = _pick(several, 1);
  EXPECT_EQ(one_mount->path, tmp / "real/a");
  EXPECT_FALSE(one_mount->note);

  const std::vector<ResolveResult> noted = {match(tmp / "b", "first"),
                                            match(tmp / "real/a", "second")};
  EXPECT_EQ(_pick(noted, 2)->note, "first / " + ambiguous_note(tmp / "b", 1));
  EXPECT_EQ(_pick(noted, 1)->note, "first");
  EXPECT_EQ(_pick({match(tmp / "b", "alone")}, 2)->note, "alone");
}

}  // namespace
}  // namespace vantrel::resolve

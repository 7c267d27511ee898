#include "vantrel/resolve/walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/testing.h"
#include "support/xattr_fixture.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::resolve {
namespace {

using testing::make_dirs;
using testing::make_symlink;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

constexpr bool kWalks = sys::kPlatform == sys::Platform::macos;

constexpr std::string_view kTimeoutMessage =
    "ローカル検索がタイムアウトしました。Drive の同期状態を確認して再試行してください。";

// A mount root in a temporary folder whose entries carry real item-id attributes. The fake
// programs are first on PATH and record every run, so that a run of any of them shows.
class XattrWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("PATH", testing::fake_path());
    env_.set("VANTREL_FAKE_LOG", log_);
    // Were the fake xattr asked, it would answer with the ids of this map.
    env_.set("VANTREL_FAKE_XATTR_MAP", tmp_ / "xattr.map");
    make_dirs(root_);
  }

  // Gives the entry at `relative` (below the mount root; what it points to, for a link) the
  // item-id attribute `value`.
  void tag(const std::string& relative, const std::string& value) {
    ASSERT_EQ(testing::set_xattr(path(relative), XATTR_ITEM_ID, value), 0) << relative;
  }

  std::string path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }

  TempDir tmp_;
  ScopedEnv env_;
  const std::string root_ = tmp_ / "GoogleDrive-a";
  const std::string log_ = tmp_ / "fake.log";
};

class XattrWalkMacTest : public XattrWalkTest {
 protected:
  void SetUp() override {
    if (!kWalks) GTEST_SKIP() << "the walk runs on macOS only";
    XattrWalkTest::SetUp();
    VANTREL_REQUIRE_XATTRS(tmp_.path());
  }

  void TearDown() override {
    // However it ended, no walk started a program.
    EXPECT_TRUE(testing::read_fake_log(log_).empty());
  }
};

TEST_F(XattrWalkMacTest, FindsTaggedEntries) {
  testing::build_tree(root_, {"My Drive/Docs/Inner/", "My Drive/Docs/notes.txt",
                              "Shared drives/Team/Plans/", "Shared drives/Team/brief.txt",
                              "共有ドライブ/Tiimu/"});

  struct Case {
    const char* name;
    std::string tagged;
    std::string value;
    bool include_shared;
    std::optional<std::string> expected;  // relative to the mount root
    std::string_view source;
  };
  const Case kCases[] = {
      {"a file gives its folder", "My Drive/Docs/notes.txt", "ID1", false, "My Drive/Docs",
       SOURCE_XATTR},
      {"a folder gives itself", "My Drive/Docs/Inner", "ID1", false, "My Drive/Docs/Inner",
       SOURCE_XATTR},
      {"value with a line break", "My Drive/Docs", "ID1\n", false, "My Drive/Docs", SOURCE_XATTR},
      {"value with blanks around it", "My Drive/Docs", "  ID1 \r\n", false, "My Drive/Docs",
       SOURCE_XATTR},
      {"letter case differs", "My Drive/Docs", "id1", false, std::nullopt, ""},
      {"a longer value", "My Drive/Docs", "ID10", false, std::nullopt, ""},
      {"blank inside", "My Drive/Docs", "ID 1", false, std::nullopt, ""},
      {"shared drive, first walk", "Shared drives/Team/Plans", "ID1", false, std::nullopt, ""},
      {"shared drive, second walk", "Shared drives/Team/Plans", "ID1", true,
       "Shared drives/Team/Plans", SOURCE_SHARED},
      {"file in a shared drive", "Shared drives/Team/brief.txt", "ID1", true,
       "Shared drives/Team", SOURCE_SHARED},
      {"Japanese shared drives", "共有ドライブ/Tiimu", "ID1", true, "共有ドライブ/Tiimu",
       SOURCE_SHARED},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tag(c.tagged, c.value);
    const std::optional<ResolveResult> found =
        resolve_via_xattr_walk({root_}, "ID1", {.include_shared = c.include_shared});
    tag(c.tagged, "untagged");
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->path, path(*c.expected));
    EXPECT_EQ(found->source, c.source);
    EXPECT_EQ(found->item_id, "ID1");
    EXPECT_FALSE(found->is_my_drive_root);
    EXPECT_FALSE(found->note.has_value());
  }
}

// Each directory is handled before its subfolders, folders before files, depth first; the
// root itself is never examined; a link to a folder is examined (through it, its target's
// attribute) but not entered. Every entry carries its own id, and the smallest entry limit at
// which the walk finds an id is that entry's place in the walking order.
TEST_F(XattrWalkMacTest, VisitsTopDownFoldersFirstWithoutEnteringLinks) {
  // One folder and one file per directory, so that the order does not depend on the listing.
  const std::string outside = tmp_ / "outside";
  testing::build_tree(root_, {"A/B/", "a.txt", "A/b.txt", "A/B/c.txt"});
  testing::build_tree(outside, {"hidden.txt"});
  make_symlink(outside, path("A/B/link"));
  tag("", "root");
  for (const char* entry : {"A", "a.txt", "A/B", "A/b.txt", "A/B/c.txt"}) tag(entry, entry);
  tag("A/B/link", "outside");
  ASSERT_EQ(testing::set_xattr(outside + "/hidden.txt", XATTR_ITEM_ID, "hidden"), 0);

  struct Place {
    const char* id;
    const char* found;  // relative to the mount root
  };
  const Place kOrder[] = {{"A", "A"},     {"a.txt", ""},        {"A/B", "A/B"},
                          {"A/b.txt", "A"}, {"outside", "A/B/link"}, {"A/B/c.txt", "A/B"}};
  int place = 0;
  for (const Place& p : kOrder) {
    ++place;
    SCOPED_TRACE(p.id);
    EXPECT_EQ(resolve_via_xattr_walk({root_}, p.id, {.max_entries = place - 1}), std::nullopt);
    const auto found = resolve_via_xattr_walk({root_}, p.id, {.max_entries = place});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, path(p.found));
  }
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "root"), std::nullopt);
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "hidden"), std::nullopt);
}

TEST_F(XattrWalkMacTest, SkipsClientFoldersAtEveryDepthButNotFiles) {
  // Names of other languages, composed and decomposed (as macOS stores them).
  const std::string other_ja_nfd = sys::to_nfd("その他のパソコン");
  const std::string shared_vi_nfd = sys::to_nfd("Bộ nhớ dùng chung");
  testing::build_tree(root_, {"My Drive/Deep/.tmp/hidden/", "My Drive/Deep/content_cache/",
                              ".Trash/old/", "Other computers/Laptop/", "その他のパソコン/PC/",
                              other_ja_nfd + "/Mac/", "My Drive/Deep/Shared drives/x/",
                              "My Drive/Deep/共有ドライブ/y/", "My Drive/Deep/Geteilte Ablagen/z/",
                              "My Drive/Deep/" + shared_vi_nfd + "/w/", "My Drive/.tmp"});
  struct Case {
    std::string tagged;
    bool include_shared;
    std::optional<std::string> found;
  };
  const Case kCases[] = {
      {"My Drive/Deep/.tmp", true, std::nullopt},
      {"My Drive/Deep/.tmp/hidden", true, std::nullopt},
      {"My Drive/Deep/content_cache", true, std::nullopt},
      {".Trash/old", true, std::nullopt},
      {"Other computers/Laptop", true, std::nullopt},
      {"その他のパソコン/PC", true, std::nullopt},
      {other_ja_nfd + "/Mac", true, std::nullopt},
      {"My Drive/Deep/Geteilte Ablagen/z", false, std::nullopt},
      {"My Drive/Deep/" + shared_vi_nfd + "/w", false, std::nullopt},
      {"My Drive/Deep/" + shared_vi_nfd + "/w", true, "My Drive/Deep/" + shared_vi_nfd + "/w"},
      {"My Drive/Deep/Shared drives/x", false, std::nullopt},
      {"My Drive/Deep/共有ドライブ/y", false, std::nullopt},
      {"My Drive/Deep/Shared drives/x", true, "My Drive/Deep/Shared drives/x"},
      // A file of a skipped name is examined.
      {"My Drive/.tmp", false, "My Drive"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tagged);
    tag(c.tagged, "ID1");
    const auto found = resolve_via_xattr_walk({root_}, "ID1", {.include_shared = c.include_shared});
    tag(c.tagged, "untagged");
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_EQ(found->path, path(*c.found));
    }
  }
}

TEST_F(XattrWalkMacTest, EntryLimitRunsAcrossRoots) {
  // Entries in walking order: A, a.txt, A/b.txt, then the second root's c.txt.
  const std::string second = tmp_ / "GoogleDrive-b";
  testing::build_tree(root_, {"A/", "a.txt", "A/b.txt"});
  testing::build_tree(second, {"c.txt"});

  struct Case {
    std::string tagged;
    int max_entries;
    bool found;
  };
  const Case kCases[] = {
      {path("A/b.txt"), 3, true},
      {path("A/b.txt"), 2, false},
      {second + "/c.txt", 4, true},
      {second + "/c.txt", 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tagged + " with " + std::to_string(c.max_entries));
    ASSERT_EQ(testing::set_xattr(c.tagged, XATTR_ITEM_ID, "ID1"), 0);
    const auto found =
        resolve_via_xattr_walk({root_, second}, "ID1", {.max_entries = c.max_entries});
    ASSERT_EQ(testing::set_xattr(c.tagged, XATTR_ITEM_ID, "untagged"), 0);
    EXPECT_EQ(found.has_value(), c.found);
  }
}

// The time is tested only on reaching a directory. A folder of many files takes longer to
// examine than the limit allowed here, which has not passed yet on reaching the first
// directory: the folder is still examined to its end, and the time-out comes at the next one.
TEST_F(XattrWalkMacTest, TimeLimitIsTestedOnReachingEachDirectory) {
  constexpr int kFiles = 4000;
  constexpr double kLimit = 0.001;
  const std::string big = tmp_ / "GoogleDrive-big";
  const std::string flat = tmp_ / "GoogleDrive-flat";
  const std::string second = tmp_ / "GoogleDrive-b";
  for (const std::string& folder : {big, flat}) {
    make_dirs(folder);
    for (int i = 0; i < kFiles; ++i) write_file(folder + "/f" + std::to_string(i));
  }
  testing::build_tree(big, {"Sub/d.txt"});
  testing::build_tree(second, {"e.txt"});
  // The file examined last in the big folder, whichever the listing puts there.
  std::string last;
  const auto listing = sys::list_dir(big);
  ASSERT_TRUE(listing.has_value());
  for (const sys::DirEntry& entry : *listing) {
    if (!entry.is_dir) last = entry.name;
  }
  ASSERT_EQ(testing::set_xattr(big + "/" + last, XATTR_ITEM_ID, "LAST"), 0);
  ASSERT_EQ(testing::set_xattr(big + "/Sub/d.txt", XATTR_ITEM_ID, "SUB"), 0);
  ASSERT_EQ(testing::set_xattr(second + "/e.txt", XATTR_ITEM_ID, "SECOND"), 0);

  struct Case {
    const char* name;
    std::vector<std::string> roots;
    std::string id;
    std::optional<std::string> found;  // else S11
  };
  const Case kCases[] = {
      {"the big folder is finished", {big}, "LAST", big},
      {"time-out on reaching its subfolder", {big}, "SUB", std::nullopt},
      // The clock started with the first root.
      {"time-out at the next root's first directory", {flat, second}, "SECOND", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without the limit, each is found.
    ASSERT_TRUE(resolve_via_xattr_walk(c.roots, c.id).has_value());
    try {
      const auto found = resolve_via_xattr_walk(c.roots, c.id, {.timeout_sec = kLimit});
      ASSERT_TRUE(c.found.has_value()) << "no time-out";
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->path, *c.found);
    } catch (const errors::VantrelError& error) {
      EXPECT_FALSE(c.found.has_value()) << error.message();
      EXPECT_EQ(error.code(), errors::S11_TIMEOUT);
      EXPECT_EQ(error.message(), kTimeoutMessage);
    }
  }
}

// Entries whose attribute cannot be read are passed over, and the walk goes on to the entry
// after them; roots and folders that cannot be listed are passed over too.
TEST_F(XattrWalkMacTest, PassesOverWhatCannotBeRead) {
  // Reading through the looping link fails; the dangling one reads as absent.
  testing::build_tree(root_, {"Open/target.txt", "self -> self", "dangling -> nowhere"});
  tag("Open/target.txt", "ID1");
  // Permissions do not stop the superuser, so the locked folder only exists for other users.
  if (testing::folder_permissions_apply()) {
    testing::build_tree(root_, {"Locked/Inside/"});
    ::chmod(path("Locked").c_str(), 0);
  }
  const auto found = resolve_via_xattr_walk({tmp_ / "no-such-root", root_}, "ID1");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, path("Open"));
  if (testing::folder_permissions_apply()) ::chmod(path("Locked").c_str(), 0755);
}

// A value that is not UTF-8 text ends the walk with a failure that is no VantrelError, which
// the cascade counts as no result.
TEST_F(XattrWalkMacTest, ValueThatIsNoTextEndsTheWalk) {
  testing::build_tree(root_, {"A/", "z.txt"});
  tag("A", "\xff\xfe");
  tag("z.txt", "ID1");
  try {
    resolve_via_xattr_walk({root_}, "ID1");
    ADD_FAILURE() << "the walk went on";
  } catch (const errors::VantrelError& error) {
    ADD_FAILURE() << error.message();
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find(path("A")), std::string::npos) << error.what();
  }
}

// No program is started and PATH does not matter: the walk finds the entry with nothing on
// PATH at all, and not what the fake xattr would answer (the fixture's TearDown checks that
// the fake programs recorded nothing).
TEST_F(XattrWalkMacTest, NeedsNoProgram) {
  testing::build_tree(root_, {"My Drive/file.txt"});
  tag("My Drive/file.txt", "ID1");
  write_file(tmp_ / "xattr.map", path("My Drive") + "\tID2\n");
  for (const std::string& path_var : {testing::fake_path(), tmp_ / "empty"}) {
    SCOPED_TRACE("PATH=" + path_var);
    env_.set("PATH", path_var);
    const auto found = resolve_via_xattr_walk({root_}, "ID1");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, path("My Drive"));
    EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID2"), std::nullopt);
  }
}

TEST_F(XattrWalkTest, FindsNothingOffMacos) {
  if (kWalks) GTEST_SKIP() << "macOS walks";
  testing::build_tree(root_, {"My Drive/"});
  // Tagged where the file system allows it; untagged otherwise, which changes nothing here.
  testing::set_xattr(path("My Drive"), XATTR_ITEM_ID, "ID1");
  write_file(tmp_ / "xattr.map", path("My Drive") + "\tID1\n");
  // Even a limit of no time at all raises nothing.
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1", {.timeout_sec = 0}), std::nullopt);
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1", {.include_shared = true}), std::nullopt);
  EXPECT_TRUE(testing::read_fake_log(log_).empty());
}

TEST(ShortcutTest, FirstExistingTargetPerRoot) {
  TempDir tmp;
  const std::string a = tmp / "GoogleDrive-a";
  const std::string b = tmp / "GoogleDrive-b";
  const std::string c = tmp / "GoogleDrive-c";
  // The entry `name` in the shortcut folder of `root`, joined as the tool joins it.
  const auto target = [](const std::string& root, const std::string& name) {
    return testing::native_path(root + "/.shortcut-targets-by-id/" + name);
  };
  for (const std::string& root : {a, b, c}) make_dirs(root + "/.shortcut-targets-by-id");
  make_dirs(a + "/.shortcut-targets-by-id/Both/Folder");
  make_dirs(b + "/.shortcut-targets-by-id/Both");
  make_dirs(b + "/.shortcut-targets-by-id/OnlyB");
  write_file(a + "/.shortcut-targets-by-id/AFile");
  make_dirs(tmp / "elsewhere");
  const bool links = testing::symlinks_available();
  if (links) {
    make_symlink(tmp / "elsewhere", c + "/.shortcut-targets-by-id/Linked");
    make_symlink(tmp / "missing", c + "/.shortcut-targets-by-id/Dangling");
    // A root reached through a link: its target folder counts again.
    make_symlink(a, tmp / "alias-of-a");
  }

  struct Case {
    const char* name;
    std::vector<std::string> roots;
    std::string id;
    std::optional<std::string> path;
    std::optional<std::string> note;
    bool needs_links = false;
  };
  const std::string both_a = target(a, "Both");
  const Case kCases[] = {
      {"two roots: S3 note",
       {a, b, c},
       "Both",
       both_a,
       "複数アカウントで一致（S3）。最初のマウントを採用: " + both_a + "（他 1 件）"},
      {"one root of three", {a, b, c}, "OnlyB", target(b, "OnlyB"), std::nullopt},
      {"same folder through two roots",
       {a, tmp / "alias-of-a"},
       "Both",
       both_a,
       "複数アカウントで一致（S3）。最初のマウントを採用: " + both_a + "（他 1 件）",
       true},
      {"a file is kept, not its folder", {a}, "AFile", target(a, "AFile"), std::nullopt},
      {"a link is resolved", {c}, "Linked", tmp / "elsewhere", std::nullopt, true},
      {"a dangling link counts", {c}, "Dangling", target(c, "Dangling"), std::nullopt, true},
      {"absent", {a, b, c}, "Nowhere", std::nullopt, std::nullopt},
      {"no roots", {}, "Both", std::nullopt, std::nullopt},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    if (test.needs_links && !links) continue;
    const std::optional<ResolveResult> found = resolve_via_shortcut(test.roots, test.id);
    ASSERT_EQ(found.has_value(), test.path.has_value());
    if (!found) continue;
    EXPECT_EQ(found->path, *test.path);
    EXPECT_EQ(found->note, test.note);
    EXPECT_EQ(found->source, SOURCE_SHORTCUT);
    EXPECT_EQ(found->item_id, test.id);
    EXPECT_FALSE(found->is_my_drive_root);
  }
}

}  // namespace
}  // namespace vantrel::resolve

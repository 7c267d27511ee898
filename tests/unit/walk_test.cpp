#include "vantrel/resolve/walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/platform.h"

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

// A mount root in a temporary folder, with the fake `xattr` first on PATH answering from a map
// of paths to ids and recording every run.
class XattrWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("PATH", testing::fake_path());
    env_.set("VANTREL_FAKE_LOG", log_);
    env_.set("VANTREL_FAKE_XATTR_MAP", map_);
    env_.unset("VANTREL_FAKE_XATTR_MODE");
    env_.unset("VANTREL_FAKE_XATTR_DELAY_MS");
    write_file(map_);
    make_dirs(root_);
  }

  // Gives the entry at `relative` (below the mount root) the id, with an optional fake mode.
  void tag(const std::string& relative, const std::string& id, const std::string& mode = "") {
    std::string line = path(relative) + "\t" + id;
    if (!mode.empty()) line += "\t" + mode;
    write_file(map_, testing::read_file(map_) + line + "\n");
  }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // The entries the tool was run on, in order, relative to the temporary folder.
  std::vector<std::string> examined() const {
    std::vector<std::string> out;
    for (const testing::FakeCall& call : testing::read_fake_log(log_)) {
      EXPECT_EQ(call.size(), 4u);
      EXPECT_EQ(call[1], "-p");
      EXPECT_EQ(call[2], XATTR_ITEM_ID);
      out.push_back(call.back().substr(tmp_.path().size() + 1));
    }
    return out;
  }

  TempDir tmp_;
  ScopedEnv env_;
  const std::string root_ = tmp_ / "GoogleDrive-a";
  const std::string log_ = tmp_ / "fake.log";
  const std::string map_ = tmp_ / "xattr.map";
};

class XattrWalkMacTest : public XattrWalkTest {
 protected:
  void SetUp() override {
    if (!kWalks) GTEST_SKIP() << "the walk runs on macOS only";
    XattrWalkTest::SetUp();
  }
};

TEST_F(XattrWalkMacTest, FindsTaggedEntries) {
  make_dirs(path("My Drive/Docs/Inner"));
  write_file(path("My Drive/Docs/notes.txt"));
  make_dirs(path("Shared drives/Team/Plans"));
  write_file(path("Shared drives/Team/brief.txt"));
  make_dirs(path("共有ドライブ/Tiimu"));
  make_symlink(path("My Drive/Docs"), path("My Drive/DocsLink"));

  struct Case {
    const char* name;
    std::string tagged;
    std::string id;
    std::string mode;
    bool include_shared;
    std::optional<std::string> expected;  // relative to the mount root
    std::string_view source;
  };
  const Case kCases[] = {
      {"a file gives its folder", "My Drive/Docs/notes.txt", "ID1", "", false, "My Drive/Docs",
       SOURCE_XATTR},
      {"a folder gives itself", "My Drive/Docs/Inner", "ID1", "", false, "My Drive/Docs/Inner",
       SOURCE_XATTR},
      {"a link to a folder gives the link", "My Drive/DocsLink", "ID1", "", false,
       "My Drive/DocsLink", SOURCE_XATTR},
      {"value without a line break", "My Drive/Docs", "ID1", "raw", false, "My Drive/Docs",
       SOURCE_XATTR},
      {"value with blanks around it", "My Drive/Docs", "  ID1 \r", "", false, "My Drive/Docs",
       SOURCE_XATTR},
      {"letter case differs", "My Drive/Docs", "id1", "", false, std::nullopt, ""},
      {"shared drive, first walk", "Shared drives/Team/Plans", "ID1", "", false, std::nullopt, ""},
      {"shared drive, second walk", "Shared drives/Team/Plans", "ID1", "", true,
       "Shared drives/Team/Plans", SOURCE_SHARED},
      {"file in a shared drive", "Shared drives/Team/brief.txt", "ID1", "", true,
       "Shared drives/Team", SOURCE_SHARED},
      {"Japanese shared drives", "共有ドライブ/Tiimu", "ID1", "", true, "共有ドライブ/Tiimu",
       SOURCE_SHARED},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(map_);
    tag(c.tagged, c.id, c.mode);
    const std::optional<ResolveResult> found =
        resolve_via_xattr_walk({root_}, "ID1", {.include_shared = c.include_shared});
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->path, path(*c.expected));
    EXPECT_EQ(found->source, c.source);
    EXPECT_EQ(found->item_id, "ID1");
    EXPECT_FALSE(found->is_my_drive_root);
    EXPECT_FALSE(found->note.has_value());
  }
}

// Each directory is handled before its subfolders, folders before files, depth first; links to
// folders are examined but not entered, so a loop ends; the root itself is never examined.
TEST_F(XattrWalkMacTest, VisitsTopDownFoldersFirstWithoutEnteringLinks) {
  make_dirs(path("A/B"));
  write_file(path("a.txt"));
  write_file(path("A/b.txt"));
  write_file(path("A/B/c.txt"));
  make_symlink(root_, path("A/B/loop"));

  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1"), std::nullopt);
  const std::vector<std::string> expected = {"GoogleDrive-a/A",        "GoogleDrive-a/a.txt",
                                             "GoogleDrive-a/A/B",      "GoogleDrive-a/A/b.txt",
                                             "GoogleDrive-a/A/B/loop", "GoogleDrive-a/A/B/c.txt"};
  EXPECT_EQ(examined(), expected);
}

TEST_F(XattrWalkMacTest, SkipsClientFoldersAtEveryDepthButNotFiles) {
  make_dirs(path("My Drive/Deep/.tmp/hidden"));
  make_dirs(path("My Drive/Deep/content_cache"));
  make_dirs(path(".Trash/old"));
  make_dirs(path("Other computers/Laptop"));
  make_dirs(path("My Drive/Deep/Shared drives/x"));
  write_file(path("My Drive/.tmp"));

  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1"), std::nullopt);
  std::vector<std::string> seen = examined();
  std::sort(seen.begin(), seen.end());
  const std::vector<std::string> expected = {
      "GoogleDrive-a/My Drive", "GoogleDrive-a/My Drive/.tmp", "GoogleDrive-a/My Drive/Deep"};
  EXPECT_EQ(seen, expected);
}

TEST_F(XattrWalkMacTest, EntryLimitRunsAcrossRoots) {
  // Entries in walking order: A, a.txt, A/b.txt, then the second root's c.txt.
  const std::string second = tmp_ / "GoogleDrive-b";
  make_dirs(path("A"));
  write_file(path("a.txt"));
  write_file(path("A/b.txt"));
  write_file(second + "/c.txt");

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
    write_file(map_, c.tagged + "\tID1\n");
    write_file(log_);
    const auto found =
        resolve_via_xattr_walk({root_, second}, "ID1", {.max_entries = c.max_entries});
    EXPECT_EQ(found.has_value(), c.found);
    // The entry past the limit is never handed to the tool.
    EXPECT_EQ(examined().size(), static_cast<size_t>(std::min(c.max_entries, 4)));
  }
}

// With each run taking 100 ms and 0.25 s allowed, the time passes inside the first directory.
TEST_F(XattrWalkMacTest, TimeLimitEndsTheWalkAtTheNextDirectory) {
  env_.set("VANTREL_FAKE_XATTR_DELAY_MS", "100");
  const std::string second = tmp_ / "GoogleDrive-b";
  write_file(path("a.txt"));
  write_file(path("b.txt"));
  write_file(path("c.txt"));

  struct Case {
    const char* name;
    std::vector<std::string> roots;
    size_t examined;
  };
  const Case kCases[] = {
      // The big directory is finished, then its subfolder is where the time runs out.
      {"next folder of the root", {root_}, 4},
      // The clock started with the first root.
      {"first directory of the next root", {tmp_ / "only-files", second}, 3},
  };
  make_dirs(path("Sub"));
  write_file(path("Sub/d.txt"));
  for (const char* name : {"x", "y", "z"}) write_file(tmp_ / (std::string("only-files/") + name));
  make_dirs(second);

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(log_);
    try {
      resolve_via_xattr_walk(c.roots, "ID1", {.timeout_sec = 0.25});
      ADD_FAILURE() << "no time-out";
    } catch (const errors::VantrelError& error) {
      EXPECT_EQ(error.code(), errors::S11_TIMEOUT);
      EXPECT_EQ(error.message(), kTimeoutMessage);
    }
    EXPECT_EQ(examined().size(), c.examined);
  }
}

// Misbehaving tool runs on the folder examined first; the walk goes on to the file after it.
TEST_F(XattrWalkMacTest, PassesOverRunsThatFailOrMisbehave) {
  make_dirs(path("Folder"));
  write_file(path("file.txt"));
  for (const std::string mode : {"garbage", "flood", "sleep", "fork"}) {
    SCOPED_TRACE(mode);
    write_file(map_);
    write_file(log_);
    tag("Folder", "ID1", mode);
    tag("file.txt", "ID1");
    const auto found = resolve_via_xattr_walk({root_}, "ID1");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, root_);
    // Not retried.
    const std::vector<std::string> expected = {"GoogleDrive-a/Folder", "GoogleDrive-a/file.txt"};
    EXPECT_EQ(examined(), expected);
  }
}

TEST_F(XattrWalkMacTest, MissingOrUnusableToolFindsNothing) {
  make_dirs(path("Folder"));
  write_file(path("file.txt"));
  tag("file.txt", "ID1");
  const std::string not_executable = tmp_ / "bin";
  write_file(not_executable + "/xattr", "#!/bin/sh\necho ID1\n");
  ::chmod((not_executable + "/xattr").c_str(), 0644);

  for (const std::string& path_var : {tmp_ / "empty", not_executable}) {
    SCOPED_TRACE("PATH=" + path_var);
    env_.set("PATH", path_var);
    EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1"), std::nullopt);
    EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1", {.max_entries = 1}), std::nullopt);
  }
  EXPECT_TRUE(examined().empty());
}

TEST_F(XattrWalkMacTest, PassesOverFoldersThatVanishOrCannotBeListed) {
  make_dirs(path("Gone/Inside"));
  make_dirs(path("Open"));
  write_file(path("Open/target.txt"));
  tag("Open/target.txt", "ID1");
  // The folder is removed while it is examined, before the walk reaches it.
  tag("Gone", "other", "vanish");
  // Permissions do not stop the superuser, so the locked folder only exists for other users.
  if (testing::folder_permissions_apply()) {
    make_dirs(path("Locked/Inside"));
    ::chmod(path("Locked").c_str(), 0);
  }
  const auto found = resolve_via_xattr_walk({root_}, "ID1");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, path("Open"));
  for (const std::string& entry : examined()) EXPECT_EQ(entry.find("/Inside"), std::string::npos);
}

TEST_F(XattrWalkTest, StartsNothingOffMacos) {
  if (kWalks) GTEST_SKIP() << "macOS walks";
  make_dirs(path("My Drive"));
  tag("My Drive", "ID1");
  // Even a limit of no time at all raises nothing.
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1", {.timeout_sec = 0}), std::nullopt);
  EXPECT_EQ(resolve_via_xattr_walk({root_}, "ID1", {.include_shared = true}), std::nullopt);
  EXPECT_TRUE(examined().empty());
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

// The later stages of the cascade through the built binaries: the shortcut-target folders, and
// on macOS the two walks over real extended attributes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/testing.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"

namespace vantrel::testing {
namespace {

// The whole standard error of a not-synced run, ending newline included; the tests compare
// result.err against it as a whole.
constexpr const char* kNotSyncedLine =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";

std::string folder_url(const std::string& id) {
  return "https://drive.google.com/drive/folders/" + id;
}

// A macOS home with one Drive account whose entries carry real item-id attributes, and the
// fake programs on PATH recording every run.
class MacosCascadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The attribute check comes first, against the temp folder the tree will be made in.
    VANTREL_REQUIRE_XATTRS(tmp_.path());
    make_dirs(root_ + "/My Drive/Projects/Plans");
  }

  // Every test in this fixture uses --print-only, so any entry in the log fails here.
  void TearDown() override {
    // The walks start no program.
    EXPECT_TRUE(read_fake_log(log_).empty());
  }

  void tag(const std::string& relative, const std::string& value) {
    // ASSERT inside this helper returns from the helper only, and the calling test carries on
    // after the failure is recorded.
    ASSERT_EQ(set_xattr(root_ + "/" + relative, resolve::XATTR_ITEM_ID, value), 0) << relative;
  }

  // The environment is only HOME, PATH and the fake log, with an empty standard input.
  RunResult run(const std::string& id) {
    const RunOptions options{
        .env = {{"HOME", home_}, {"PATH", fake_path()}, {"VANTREL_FAKE_LOG", log_}},
        .cwd = home_,
        .stdin_text = ""};
    return run_binary(kVantrelSimMacos, {"--print-only", "--no-notify", folder_url(id)}, options);
  }

  TempDir tmp_;
  // Built from tmp_, which is declared above and so is already constructed.
  const std::string home_ = tmp_ / "home";
  const std::string root_ = home_ + "/Library/CloudStorage/GoogleDrive-a@example.com";
  const std::string log_ = tmp_ / "fake.log";
};

TEST_F(MacosCascadeTest, ShortcutFolderComesBeforeTheWalk) {
  make_dirs(root_ + "/.shortcut-targets-by-id/1ShortcutId/Shared Plans");
  // Projects carries the same ID, yet the shortcut folder is what gets printed, so the shortcut
  // stage answers before any walk.
  tag("My Drive/Projects", "1ShortcutId");
  const RunResult result = run("1ShortcutId");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, root_ + "/.shortcut-targets-by-id/1ShortcutId\n");
}

TEST_F(MacosCascadeTest, ShortcutFoldersOfTwoAccountsGiveTheNote) {
  const std::string second = home_ + "/Library/CloudStorage/GoogleDrive-b@example.com";
  make_dirs(root_ + "/.shortcut-targets-by-id/1ShortcutId");
  // Both accounts hold the folder: the first mount's folder is printed, and the note counts one
  // other match.
  make_dirs(second + "/.shortcut-targets-by-id/1ShortcutId");
  const std::string chosen = root_ + "/.shortcut-targets-by-id/1ShortcutId";
  const RunResult result = run("1ShortcutId");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, chosen + "\n");
  EXPECT_EQ(result.err,
            "[note] 複数アカウントで一致（S3）。最初のマウントを採用: " + chosen + "（他 1 件）\n");
}

TEST_F(MacosCascadeTest, WalksFindTaggedEntries) {
  make_dirs(root_ + "/Shared drives/Team/Budget");
  write_file(root_ + "/My Drive/Projects/Plans/plan.txt");
  struct Case {
    const char* name;
    std::string tagged;
    std::string expected;
  };
  const Case kCases[] = {
      {"first walk", "My Drive/Projects/Plans", root_ + "/My Drive/Projects/Plans"},
      {"first walk, a file", "My Drive/Projects/Plans/plan.txt", root_ + "/My Drive/Projects/Plans"},
      {"second walk, in a shared drive", "Shared drives/Team/Budget",
       root_ + "/Shared drives/Team/Budget"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The value ends in a newline and is still matched.
    tag(c.tagged, "1WalkId\n");
    const RunResult result = run("1WalkId");
    // The tag is reset to an empty value before the next case tags another entry.
    tag(c.tagged, "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected + "\n");
    EXPECT_EQ(result.err, "");
  }
}

// A value that is not text fails both walks, which count that as no result.
TEST_F(MacosCascadeTest, UnreadableValueEndsInNotSynced) {
  tag("My Drive/Projects", "\xff\xfe");
  // Plans carries the sought ID but lies below Projects, whose value is unreadable; the run still
  // ends as not synced.
  tag("My Drive/Projects/Plans", "1WalkId");
  const RunResult result = run("1WalkId");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kNotSyncedLine);
}

// Off macOS nothing is walked: an item the shortcut folders miss is not synced, at once.
TEST(OtherPlatformsCascadeTest, NoWalkAndNoTool) {
  struct Case {
    const char* name;
    std::string binary;
  };
  const Case kCases[] = {{"native", kVantrel}, {"simulated Windows", kVantrelSimWindows}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string root = tmp / "home/Google Drive";
    make_dirs(root + "/My Drive/Projects");
    make_dirs(root + "/.shortcut-targets-by-id/1ShortcutId");
    const std::string map = tmp / "xattr.map";
    // The map file offers the same attribute through VANTREL_FAKE_XATTR_MAP, and the real
    // attribute is set as well; neither is used off macOS.
    write_file(map, root + "/My Drive/Projects\t1WalkId\n");
    // The real attribute too, where the file system takes it.
    set_xattr(root + "/My Drive/Projects", resolve::XATTR_ITEM_ID, "1WalkId");
    const RunOptions options{.env = {{"HOME", tmp / "home"},
                                     {"USERPROFILE", tmp / "home"},
                                     {"PATH", fake_path()},
                                     {"VANTREL_FAKE_LOG", tmp / "fake.log"},
                                     {"VANTREL_FAKE_XATTR_MAP", map}},
                             .cwd = tmp.path(),
                             .stdin_text = ""};
    const std::vector<std::string> flags = {"--print-only", "--no-notify"};

    std::vector<std::string> args = flags;
    args.push_back(folder_url("1ShortcutId"));
    RunResult result = run_binary(c.binary, args, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, root + "/.shortcut-targets-by-id/1ShortcutId\n");

    // The same flags and options, with only the address replaced.
    args.back() = folder_url("1WalkId");
    result = run_binary(c.binary, args, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNotSyncedLine);
    // Neither run started a fake program.
    EXPECT_TRUE(read_fake_log(tmp / "fake.log").empty());
  }
}

}  // namespace
}  // namespace vantrel::testing

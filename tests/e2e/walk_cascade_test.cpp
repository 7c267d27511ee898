// The later stages of the cascade through the built binaries: the shortcut-target folders, and
// on macOS the two walks with their time-outs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/testing.h"

namespace vantrel::testing {
namespace {

constexpr const char* kTimeoutLine =
    "[S11] ローカル検索がタイムアウトしました。Drive の同期状態を確認して再試行してください。\n";
constexpr const char* kNotSyncedLine =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";

std::string folder_url(const std::string& id) {
  return "https://drive.google.com/drive/folders/" + id;
}

// A macOS home with one Drive account, the fake programs on PATH and a map for the fake xattr.
class MacosCascadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_dirs(root_ + "/My Drive/Projects/Plans");
    write_file(map_);
  }

  void tag(const std::string& relative, const std::string& id, const std::string& mode = "") {
    write_file(map_, read_file(map_) + root_ + "/" + relative + "\t" + id +
                         (mode.empty() ? "" : "\t" + mode) + "\n");
  }

  RunResult run(const std::string& id, std::map<std::string, std::string> extra = {}) {
    RunOptions options{.env = {{"HOME", home_},
                               {"PATH", fake_path()},
                               {"VANTREL_FAKE_LOG", log_},
                               {"VANTREL_FAKE_XATTR_MAP", map_}},
                       .cwd = home_,
                       .stdin_text = ""};
    options.env.merge(extra);
    return run_binary(kVantrelSimMacos, {"--print-only", "--no-notify", folder_url(id)}, options);
  }

  // The entries the fake xattr was asked about, relative to the mount root.
  std::vector<std::string> examined() const {
    std::vector<std::string> out;
    for (const FakeCall& call : read_fake_log(log_)) {
      if (call.front() == "xattr") out.push_back(call.back().substr(root_.size() + 1));
    }
    return out;
  }

  TempDir tmp_;
  const std::string home_ = tmp_ / "home";
  const std::string root_ = home_ + "/Library/CloudStorage/GoogleDrive-a@example.com";
  const std::string log_ = tmp_ / "fake.log";
  const std::string map_ = tmp_ / "xattr.map";
};

TEST_F(MacosCascadeTest, ShortcutFolderComesBeforeTheWalk) {
  make_dirs(root_ + "/.shortcut-targets-by-id/1ShortcutId/Shared Plans");
  tag("My Drive/Projects", "1ShortcutId");
  const RunResult result = run("1ShortcutId");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, root_ + "/.shortcut-targets-by-id/1ShortcutId\n");
  EXPECT_TRUE(examined().empty());
}

TEST_F(MacosCascadeTest, ShortcutFoldersOfTwoAccountsGiveTheNote) {
  const std::string second = home_ + "/Library/CloudStorage/GoogleDrive-b@example.com";
  make_dirs(root_ + "/.shortcut-targets-by-id/1ShortcutId");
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
  struct Case {
    const char* name;
    std::string tagged;
    std::string expected;
  };
  const Case kCases[] = {
      {"first walk", "My Drive/Projects/Plans", root_ + "/My Drive/Projects/Plans"},
      {"second walk, in a shared drive", "Shared drives/Team/Budget",
       root_ + "/Shared drives/Team/Budget"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(map_);
    tag(c.tagged, "1WalkId");
    const RunResult result = run("1WalkId");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected + "\n");
    EXPECT_EQ(result.err, "");
  }
}

// Every run of the fake xattr takes 0.5 s and is killed, so each examined entry costs that.
TEST_F(MacosCascadeTest, FirstWalkTimeOutStopsTheCascade) {
  // Seven folders at the top: 3.5 s, then the time is up on reaching the next directory.
  for (int i = 0; i < 6; ++i) make_dirs(root_ + "/F" + std::to_string(i));
  make_dirs(root_ + "/Shared drives/Team");
  const RunResult result = run("1Missing", {{"VANTREL_FAKE_XATTR_MODE", "sleep"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kTimeoutLine);
  // The second walk, the only one that enters the shared drives, never ran.
  for (const std::string& entry : examined()) EXPECT_NE(entry.rfind("Shared drives", 0), 0u);
}

TEST_F(MacosCascadeTest, SecondWalkTimeOutEndsInNotSynced) {
  for (int i = 0; i < 4; ++i) make_dirs(root_ + "/Shared drives/T" + std::to_string(i) + "/Sub");
  // Only the shared drives are slow: the first walk ends quickly with nothing found.
  tag("Shared drives", "other", "sleep");
  for (int i = 0; i < 4; ++i) tag("Shared drives/T" + std::to_string(i), "other", "sleep");
  const RunResult result = run("1Missing");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kNotSyncedLine);
  // Time ran out on reaching the first shared drive's folder, before anything inside it.
  for (const std::string& entry : examined()) EXPECT_EQ(entry.find("/Sub"), std::string::npos);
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
    write_file(map, root + "/My Drive/Projects\t1WalkId\n");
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

    args.back() = folder_url("1WalkId");
    result = run_binary(c.binary, args, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNotSyncedLine);
    EXPECT_TRUE(read_fake_log(tmp / "fake.log").empty());
  }
}

}  // namespace
}  // namespace vantrel::testing

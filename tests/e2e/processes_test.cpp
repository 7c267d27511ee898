// Programs started by a run that misbehave: the walk's tool hangs, forks a child that keeps
// the output pipe open, floods its output, or is missing. The run ends as documented, and no
// process it started outlives it.
#include <dirent.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/testing.h"

namespace vantrel::testing {
namespace {

constexpr const char* kNotSyncedLine =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";

// The live (not zombie) processes whose command line mentions `marker`.
std::vector<std::string> live_processes_mentioning(const std::string& marker) {
  std::vector<std::string> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline_file("/proc/" + pid + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(cmdline_file)),
                              std::istreambuf_iterator<char>());
    if (cmdline.find(marker) == std::string::npos) continue;
    std::ifstream stat_file("/proc/" + pid + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)),
                           std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') continue;
    found.push_back(pid + ": " + cmdline);
  }
  ::closedir(proc);
  return found;
}

TEST(StartedPrograms, MisbehavingWalkToolEndsTheRunAsDocumentedAndLeavesNothingRunning) {
  struct Case {
    const char* mode;  // of the fake xattr; "missing": no xattr on PATH
    std::string err;
  };
  const Case kCases[] = {
      {"sleep", kNotSyncedLine},   {"fork", kNotSyncedLine},    {"flood", kNotSyncedLine},
      {"garbage", kNotSyncedLine}, {"missing", kNotSyncedLine},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    TempDir tmp;
    const std::string home = tmp / "home";
    const std::string root = home + "/Library/CloudStorage/GoogleDrive-a@example.com";
    build_tree(root, {"My Drive/Plans/", "My Drive/notes.txt"});
    const std::string bin =
        std::string(c.mode) == "missing" ? make_fake_bin(tmp / "bin", {"osascript"}) : kFakeDir;
    RunOptions options;
    options.env = {{"HOME", home},
                   {"PATH", bin + ":/usr/bin:/bin"},
                   {"VANTREL_FAKE_XATTR_MODE", c.mode},
                   {"VANTREL_FAKE_XATTR_CHILD_PIDS", tmp / "children"}};
    options.cwd = tmp.path();

    const RunResult run = run_binary(
        kVantrelSimMacos,
        {"--print-only", "--no-notify", "https://drive.google.com/drive/folders/1Missing"},
        options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");

    // Every tool run names a path under the mount root, and so do the children of "fork".
    // Killed processes may take a moment to be reaped by init; give them a second.
    std::vector<std::string> alive = live_processes_mentioning(root);
    for (int i = 0; i < 20 && !alive.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      alive = live_processes_mentioning(root);
    }
    EXPECT_EQ(alive, std::vector<std::string>{});
    if (std::string(c.mode) == "fork") {
      EXPECT_FALSE(read_file(tmp / "children").empty()) << "the fake forked no child";
    }
  }
}

TEST(StartedPrograms, ParentThatIgnoresSigchldDoesNotHideTheirStatus) {
  // A launcher that leaves SIGCHLD ignored: the system would reap each child at its end, and
  // every run the tool waits for would end with status -1.
  const std::string launcher = VANTREL_SIGCHLD_IGNORED;
  {
    const RunResult probe = run_binary(launcher, {"/bin/grep", "^SigIgn:", "/proc/self/status"});
    ASSERT_EQ(probe.status, 0);
    const unsigned long ignored = std::stoul(probe.out.substr(probe.out.find(':') + 1), nullptr, 16);
    ASSERT_NE(ignored & (1ul << (SIGCHLD - 1)), 0u) << "the launcher left SIGCHLD alone";
  }
  TempDir tmp;
  const std::string home = tmp / "home";
  const std::string root = home + "/Library/CloudStorage/GoogleDrive-a@example.com";
  build_tree(root, {"My Drive/Plans/"});
  write_file(tmp / "xattr.map", root + "/My Drive/Plans\t1PlansId\n");
  struct Case {
    std::string label;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string out;
    std::string err;
  };
  const Case kCases[] = {
      // Chrome's tab through osascript, captured with no time limit.
      {"Chrome's tab",
       {"--print-only"},
       {{"VANTREL_FAKE_OSASCRIPT_STDOUT", "https://drive.google.com/drive/my-drive\n"}},
       0,
       root + "/My Drive\n",
       ""},
      {"Chrome's tab, osascript failing",
       {"--print-only"},
       {{"VANTREL_FAKE_OSASCRIPT_STATUS", "3"}},
       1,
       "",
       "[S12] Chrome の URL を取得できませんでした（オートメーション許可を確認）: 'osascript' "
       "exited with status 3\n"},
      // The walk's xattr runs, captured with a time limit.
      {"the walk",
       {"--print-only", "https://drive.google.com/drive/folders/1PlansId"},
       {},
       0,
       root + "/My Drive/Plans\n",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.env = {{"HOME", home},
                   {"PATH", fake_path()},
                   {"VANTREL_FAKE_XATTR_MAP", tmp / "xattr.map"}};
    options.env.insert(c.env.begin(), c.env.end());
    options.cwd = tmp.path();
    std::vector<std::string> args = {kVantrelSimMacos, "--no-notify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = run_binary(launcher, args, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace vantrel::testing

// A fake `xattr` on PATH that would misbehave (hang, fork a child that keeps the output pipe
// open, flood its output, write bytes that are no text) or none at all: the walk reads the
// attributes itself, so the run finds the item as always and no process it could have started
// is left.
#include <dirent.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/testing.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"

namespace vantrel::testing {
namespace {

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

TEST(StartedPrograms, WalkIgnoresAnyXattrToolOnPath) {
  const char* const kModes[] = {"sleep", "fork", "flood", "garbage", "missing"};
  for (const std::string mode : kModes) {
    SCOPED_TRACE(mode);
    TempDir tmp;
    VANTREL_REQUIRE_XATTRS(tmp.path());
    const std::string home = tmp / "home";
    const std::string root = home + "/Library/CloudStorage/GoogleDrive-a@example.com";
    build_tree(root, {"My Drive/Plans/", "My Drive/notes.txt"});
    ASSERT_EQ(set_xattr(root + "/My Drive/Plans", resolve::XATTR_ITEM_ID, "1Walked"), 0);
    const std::string bin = mode == "missing" ? make_fake_bin(tmp / "bin", {"osascript"}) : kFakeDir;
    RunOptions options;
    options.env = {{"HOME", home},
                   {"PATH", bin + ":/usr/bin:/bin"},
                   {"VANTREL_FAKE_LOG", tmp / "fake.log"},
                   {"VANTREL_FAKE_XATTR_MODE", mode},
                   {"VANTREL_FAKE_XATTR_CHILD_PIDS", tmp / "children"}};
    options.cwd = tmp.path();

    const RunResult run = run_binary(
        kVantrelSimMacos,
        {"--print-only", "--no-notify", "https://drive.google.com/drive/folders/1Walked"},
        options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, root + "/My Drive/Plans\n");
    EXPECT_TRUE(read_fake_log(tmp / "fake.log").empty());
    EXPECT_EQ(read_file(tmp / "children"), "");
    EXPECT_EQ(live_processes_mentioning(root), std::vector<std::string>{});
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
       {{"VANTREL_FAKE_OSASCRIPT_ANSWERS", tmp / "drive-tab"}},
       0,
       root + "/My Drive\n",
       ""},
      {"Chrome's tab, osascript failing",
       {"--print-only"},
       {{"VANTREL_FAKE_OSASCRIPT_ANSWERS", tmp / "failing"}},
       1,
       "",
       "[S12] Chrome の URL を取得できませんでした（オートメーション許可を確認）: osascript "
       "が終了コード 3 で終わりました\n"},
  };
  // Chrome runs; its tab script answers as the case says.
  const std::string running = "is running then\t0\tcom.google.Chrome\\n\t\n";
  const std::string chrome = "tell application id \"com.google.Chrome\"\t";
  write_file(tmp / "drive-tab",
             chrome + "0\thttps://drive.google.com/drive/my-drive\\n\t\n" + running);
  write_file(tmp / "failing", chrome + "3\t\t\n" + running);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.env = {{"HOME", home}, {"PATH", fake_path()}};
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

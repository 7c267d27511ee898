// vantrel.exe opening folders on Windows: Explorer and Windows Terminal as fakes found through
// PATH and PATHEXT, and the command the cmd fallback hands to a new cmd, carried out by the
// real cmd.exe.
#include <gtest/gtest.h>

#include "e2e-windows/windows_run.h"
#include "support/test_drive.h"
#include "support/testing.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"

namespace vantrel::testing {
namespace {

// The openers arrive on another branch; until then vantrel.exe opens nothing.
constexpr bool kOpenersLanded = true;

constexpr const char* kMyDriveUrl = "https://drive.google.com/drive/my-drive";
const std::string kPromoUrlForCmd =
    "https://" VANTREL_PROMO_HOST
    "/technical-library.html?utm_source=vantrel^&utm_medium=terminal^&utm_campaign=tools";

class WindowsOpeners : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string profile = tmp / "Users\\me";
  std::string log = tmp / "fake.log";
  std::string my_drive = profile + "\\Google Drive\\My Drive";
  void SetUp() override {
    if (!kOpenersLanded) GTEST_SKIP() << "enable once the openers are merged";
    make_dirs(my_drive);
  }
};

TEST_F(WindowsOpeners, ExplorerAndWindowsTerminalGetTheFolder) {
  const std::string cd = "cd /d \"" + my_drive + "\"";
  const std::string promo =
      cd + " && echo Kestova 技術ライブラリへ（任意） && echo " + kPromoUrlForCmd;
  struct Case {
    std::vector<std::string> args;
    std::vector<FakeCall> calls;
  };
  const Case kCases[] = {
      {{kMyDriveUrl}, {{"explorer", my_drive}}},
      {{"--open", "terminal", kMyDriveUrl}, {{"wt", "nt", "cmd", "/k", promo}}},
      {{"--open", "terminal", "--no-promo", kMyDriveUrl}, {{"wt", "nt", "cmd", "/k", cd}}},
      {{"--open", "terminal", "--quiet", kMyDriveUrl}, {{"wt", "nt", "cmd", "/k", cd}}},
      {{"--open", "both", kMyDriveUrl}, {{"explorer", my_drive}, {"wt", "nt", "cmd", "/k", promo}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    remove_all(log);
    const RunResult r = run_vantrel(c.args, windows_env(profile, log), tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, my_drive + "\n");
    EXPECT_EQ(read_fake_log(log), c.calls);
  }
}

TEST_F(WindowsOpeners, CmdFallbackCommandReachesHostileFolders) {
  // Without wt on PATH, vantrel starts "cmd /c start cmd /k COMMAND". A fake cmd first on
  // PATH keeps the raw command line; the real cmd then carries out COMMAND, as the new window
  // would, and must end up in the folder. The folder is the only one in the mount root, so
  // it serves as My Drive.
  const std::string cmdline_log = tmp / "cmdline.log";
  const std::string root = tmp / "Users\\other\\Google Drive";
  std::map<std::string, std::string> env = windows_env(tmp / "Users\\other");
  env["PATH"] = std::string(VANTREL_FAKE_CMD_DIR) + ";" + env["SystemRoot"] + "\\system32";
  env["VANTREL_FAKE_CMDLINE_LOG"] = cmdline_log;
  const std::string names[] = {"a&b", "x^y", "100%", "a;b", "say \"hi\"", "(1) マイドライブ"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    remove_all(cmdline_log);
    remove_all(root);
    std::string on_disk = name;
    std::erase(on_disk, '"');  // Windows names hold no double quote
    const std::string folder = root + "\\" + on_disk;
    make_dirs(folder);

    const RunResult r = run_vantrel({"--open", "terminal", kMyDriveUrl}, env, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, folder + "\n");
    const std::string line = read_file(cmdline_log);
    const size_t k = line.find(" /k ");
    ASSERT_NE(k, std::string::npos) << line;
    std::string command = line.substr(k + 4);
    if (!command.empty() && command.back() == '\n') command.pop_back();

    const sys::CaptureResult cmd =
        sys::run_capture({"cmd", "/d", "/c", command + " && type nul > reached"}, {});
    EXPECT_EQ(cmd.status, 0) << command;
    EXPECT_TRUE(sys::is_regular_file(sys::join(folder, "reached"))) << command;
  }
}

}  // namespace
}  // namespace vantrel::testing

// vantrel.exe opening folders on Windows: Explorer and Windows Terminal as fakes found through
// PATH and PATHEXT, and the command the cmd fallback hands to a new cmd, carried out by the
// real cmd.exe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e-windows/windows_run.h"
#include "support/test_drive.h"
#include "support/testing.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/wide-win32.h"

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

// What the real cmd writes to standard output with /u (UTF-16), as UTF-8 lines with the blank
// that echo leaves before "&&" taken off.
std::vector<std::string> cmd_output_lines(const std::string& command) {
  const sys::CaptureResult run = sys::run_capture({"cmd", "/d", "/u", "/c", command}, {});
  EXPECT_EQ(run.status, 0) << command;
  std::wstring wide(run.out.size() / 2, L'\0');
  std::memcpy(wide.data(), run.out.data(), wide.size() * 2);
  std::vector<std::string> lines;
  std::string text = sys::narrow(wide);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST_F(WindowsOpeners, CmdFallbackHandsTheNewCmdItsCommandWhole) {
  // Without wt on PATH, vantrel starts "cmd /c start cmd /k COMMAND". A fake cmd first on
  // PATH keeps the raw command line. The real cmd then reads it as the first cmd would, with
  // echo in place of start (both get the rest of the line as cmd left it), and must hand on
  // "cmd /k COMMAND" exactly; then it carries out COMMAND, as the new window would, and must
  // print the promo lines and end up in the folder. The folder is the only one in the mount
  // root, so it serves as My Drive.
  const std::string cmdline_log = tmp / "cmdline.log";
  const std::string root = tmp / "Users\\other\\Google Drive";
  std::map<std::string, std::string> env = windows_env(tmp / "Users\\other");
  env["PATH"] = std::string(VANTREL_FAKE_CMD_DIR) + ";" + env["SystemRoot"] + "\\system32";
  env["VANTREL_FAKE_CMDLINE_LOG"] = cmdline_log;
  // "%OS%" is left out: Wine's cmd expands %NAME% even with a caret after the percent sign,
  // where Windows' cmd keeps it; the escaped form is checked by the unit tests.
  const std::string names[] = {
      "a&b",        "a && echo x",      "x^y",         "100%", "a;b", "(1)", "x)",
      "say \"hi\"", "(1) マイドライブ", " two  blanks"};
  const std::string prefix = "cmd /c start cmd /k ";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string on_disk = name;
    std::erase(on_disk, '"');  // Windows names hold no double quote
    remove_all(cmdline_log);
    remove_all(root);
    const std::string folder = root + "\\" + on_disk;
    make_dirs(folder);

    const RunResult r = run_vantrel({"--open", "terminal", kMyDriveUrl}, env, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, folder + "\n");
    std::string line = read_file(cmdline_log);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    ASSERT_TRUE(line.starts_with(prefix)) << line;
    const std::string command = "cd /d \"" + folder +
                                "\" && echo Kestova 技術ライブラリへ（任意） && echo " +
                                kPromoUrlForCmd;

    // A single argument after /c reaches cmd unchanged.
    EXPECT_EQ(cmd_output_lines("echo cmd /k " + line.substr(prefix.size())),
              (std::vector<std::string>{"cmd /k " + command}));
    std::string url = kPromoUrlForCmd;
    std::erase(url, '^');
    EXPECT_EQ(cmd_output_lines(command + " && cd"),
              (std::vector<std::string>{"Kestova 技術ライブラリへ（任意）", url, folder}));
  }
}

}  // namespace
}  // namespace vantrel::testing

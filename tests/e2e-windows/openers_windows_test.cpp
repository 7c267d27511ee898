// vantrel.exe opening folders on Windows: Explorer, Windows Terminal and cmd as fakes found
// through PATH and PATHEXT, and what the new console's cmd is given, carried out by the real
// cmd.exe in the folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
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

const std::string kCmdPromo = "echo Kestova 技術ライブラリへ（任意） && echo " + kPromoUrlForCmd;

TEST_F(WindowsOpeners, ExplorerAndWindowsTerminalGetTheFolder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<FakeCall> calls;
  };
  const Case kCases[] = {
      {{kMyDriveUrl}, {{"explorer", my_drive}}},
      {{"--open", "terminal", kMyDriveUrl}, {{"wt", "-d", my_drive, "cmd", "/k", kCmdPromo}}},
      {{"--open", "terminal", "--no-promo", kMyDriveUrl}, {{"wt", "-d", my_drive, "cmd"}}},
      {{"--open", "terminal", "--quiet", kMyDriveUrl}, {{"wt", "-d", my_drive, "cmd"}}},
      {{"--open", "both", kMyDriveUrl},
       {{"explorer", my_drive}, {"wt", "-d", my_drive, "cmd", "/k", kCmdPromo}}},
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

// What the real cmd writes to standard output with /u (UTF-16) when it carries out `command`
// in `folder`, as UTF-8 lines with the blank that echo leaves before "&&" taken off.
std::vector<std::string> cmd_output_lines(const std::string& command, const std::string& folder) {
  std::map<std::string, std::string> env = system_env();
  RunOptions options;
  options.env = env;
  options.cwd = folder;
  const RunResult run =
      run_binary(env["SystemRoot"] + "\\system32\\cmd.exe", {"/d", "/u", "/c", command}, options);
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

// Whether anything named "pwned" exists under `root`.
bool marker_under(const std::string& root) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(sys::to_path(root), error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == "pwned") return true;
  }
  return false;
}

TEST_F(WindowsOpeners, TerminalStartsInTheFolderAndCmdParsesNoPartOfIt) {
  // The folder is the only ordinary one in a stream root (it holds the shortcut targets), so
  // it serves as My Drive. With wt on PATH
  // the fake wt records its arguments; without it a fake cmd first on PATH records the raw
  // command line and the folder it started in. The real cmd then carries out what it was
  // given, in that folder, as the new console would, and must print the promo lines, still be
  // in the folder, and run nothing else.
  const std::string cmdline_log = tmp / "cmdline.log";
  const std::string cwd_log = tmp / "cwd.log";
  const std::string root = tmp / "Users\\other\\Google Drive";
  std::map<std::string, std::string> env = windows_env(tmp / "Users\\other", log);
  const std::string with_wt = env["PATH"];
  const std::string without_wt =
      std::string(VANTREL_FAKE_CMD_DIR) + ";" + env["SystemRoot"] + "\\system32";
  env["VANTREL_FAKE_CMDLINE_LOG"] = cmdline_log;
  env["VANTREL_FAKE_CWD_LOG"] = cwd_log;
  const std::string names[] = {
      "%OS%", "%USERPROFILE%",     "%CMDCMDLINE%", "a%PATH%b & c", "100% & 50%",
      "a;b",  "x; nt powershell",  "x^y",          "a&b",          "a & mkdir pwned",
      "(1)",  "x) & (mkdir pwned", "say \"hi\"",   " two  blanks", "(1) マイドライブ; 共有",
  };
  std::string url = kPromoUrlForCmd;
  std::erase(url, '^');
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string on_disk = name;
    std::erase(on_disk, '"');  // Windows names hold no double quote
    remove_all(root);
    const std::string folder = root + "\\" + on_disk;
    make_dirs(folder);
    make_dirs(root + "\\.shortcut-targets-by-id");
    std::string wt_folder;
    for (char c : folder) wt_folder += c == ';' ? std::string("\\;") : std::string(1, c);

    for (bool wt : {true, false}) {
      SCOPED_TRACE(wt ? "wt" : "cmd");
      remove_all(log);
      remove_all(cmdline_log);
      remove_all(cwd_log);
      env["PATH"] = wt ? with_wt : without_wt;
      const RunResult r = run_vantrel({"--open", "terminal", kMyDriveUrl}, env, tmp.path());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, folder + "\n");
      if (wt) {
        EXPECT_EQ(read_fake_log(log),
                  (std::vector<FakeCall>{{"wt", "-d", wt_folder, "cmd", "/k", kCmdPromo}}));
      } else {
        // cmd reads its command line raw: that is what counts, not the C runtime's split.
        EXPECT_EQ(read_file(cmdline_log), "cmd /k " + kCmdPromo + "\n");
        EXPECT_EQ(read_fake_cwd_log(cwd_log), std::vector<std::string>{folder});
      }
    }
    EXPECT_EQ(cmd_output_lines(kCmdPromo + " && cd", folder),
              (std::vector<std::string>{"Kestova 技術ライブラリへ（任意）", url, folder}));
    EXPECT_FALSE(marker_under(tmp.path()));
  }
}

}  // namespace
}  // namespace vantrel::testing

#include "vantrel/openers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/applescript.h"
#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/quoting.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;
using vantrel::errors::VantrelError;
using vantrel::sys::kPlatform;
using vantrel::sys::Platform;
using namespace vantrel::openers;
using vt::read_applescript_literal;

#define SKIP_UNLESS(platform) \
  if (kPlatform != Platform::platform) GTEST_SKIP() << "applies to " #platform " only"

const std::string kPromoLines = std::string(PROMO_COMMENT) + "\n" + std::string(PROMO_URL) + "\n";

// Folder names a sharer may choose. None may run a command or end a quoted literal early;
// the ones that try would create a file named "pwned".
const std::string kHostileNames[] = {
    "it's",
    "a\"b",
    "back\\slash",
    "trailing\\",
    "\\\"",
    "semi; touch pwned",
    "amp & touch pwned",
    "pipe | touch pwned",
    "$(touch pwned)",
    "`touch pwned`",
    "'; touch pwned; '",
    "\"; touch pwned; \"",
    "\\'; touch pwned; #",
    "'\"'\"'; touch pwned",
    "line\nbreak; touch pwned",
    "100% ^caret %PATH% !!",
    "$HOME ${IFS} *",
    " blank\tand tab ",
    "x; nt powershell",
    "共有フォルダ（田中）の資料",
    // cmd expands %NAME% inside double quotes as well; CMDCMDLINE holds double quotes.
    "%OS%",
    "%USERPROFILE%",
    "%CMDCMDLINE%",
    "a%PATH%b & c",
    "100% & 50%",
    "(1) a^b & c) ;d",
    "マイドライブ; 共有 & (テスト)",
};

// Whether the text holds a character a terminal's line editor acts on when it is typed: C0
// controls, DEL, and C1 controls (U+0080..U+009F).
bool holds_control(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) {
      return true;
    }
  }
  return false;
}

// The promo command as it stands inside the scripts' AppleScript strings: escaped, so that
// AppleScript gives back printf's \n rather than line breaks.
std::string promo_in_applescript() {
  const std::string literal = applescript_string(_promo_shell_snippet());
  return literal.substr(1, literal.size() - 2);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Whether a file named "pwned" exists anywhere under `root`.
bool marker_under(const std::string& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == "pwned") return true;
  }
  return false;
}

// Runs a shell command text through a real bash in `cwd`, with `stdin_text` as its input.
vt::RunResult run_bash(const std::string& command, const std::string& cwd, const std::string& home,
                       const std::string& stdin_text = "") {
  return vt::run_binary(
      "/bin/bash", {"-c", command},
      {.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}}, .cwd = cwd, .stdin_text = stdin_text});
}

TEST(Quoting, WorkedExamplesAndEdgeCases) {
  enum class Fn { applescript, sh };
  struct Case {
    Fn fn;
    std::string input;
    std::string expected;
  };
  const Case kCases[] = {
      {Fn::applescript, "a\\b\"c", "\"a\\\\b\\\"c\""},
      {Fn::sh, "it's", "'it'\"'\"'s'"},
      {Fn::applescript, "", "\"\""},
      {Fn::sh, "", "''"},
      {Fn::applescript, "a\\\"", "\"a\\\\\\\"\""},
      {Fn::sh, "'", "''\"'\"''"},
      // Line breaks, Japanese text and every other character pass unchanged.
      {Fn::applescript, "一行目\n二行目 $x 'y' %z%", "\"一行目\n二行目 $x 'y' %z%\""},
      {Fn::sh, "一行目\n二行目 $x \"y\" \\ %z%", "'一行目\n二行目 $x \"y\" \\ %z%'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    switch (c.fn) {
      case Fn::applescript:
        EXPECT_EQ(applescript_string(c.input), c.expected);
        break;
      case Fn::sh:
        EXPECT_EQ(sh_quote(c.input), c.expected);
        break;
    }
  }
}

TEST(Quoting, HostileTextsReadBackWhole) {
  vt::TempDir tmp;
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    // An AppleScript literal ends only at its own closing quote.
    const std::string literal = applescript_string(name);
    const auto read = read_applescript_literal(literal, 0);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->first, name);
    EXPECT_EQ(read->second, literal.size());
    // A shell word is one word that bash reads back as the text, running nothing.
    if (!vt::on_windows()) {
      const vt::RunResult run = run_bash("printf '%s|' " + sh_quote(name), tmp.path(), tmp.path());
      EXPECT_EQ(run.out, name + "|");
    }
  }
  EXPECT_FALSE(marker_under(tmp.path()));
}

// Each test starts with the fake programs on PATH recording to a log, a home folder of its
// own (simulated builds look for /Applications under it) and VANTREL_QUIET unset.
class OpenersTest : public ::testing::Test {
 protected:
  OpenersTest()
      : log_(tmp_ / "fake.log"),
        home_(tmp_ / "home"),
        path_env_(std::in_place, "PATH", vt::fake_path()),
        log_env_("VANTREL_FAKE_LOG", log_),
        home_env_("HOME", home_),
        quiet_env_("VANTREL_QUIET", std::nullopt) {
    vt::make_dirs(home_);
  }

  // A new folder under the temporary folder, returned as the opener gets it.
  std::string folder(const std::string& name) {
    const std::string path = tmp_ / ("folders/" + name);
    vt::make_dirs(path);
    return path;
  }

  // PATH with only the named fake programs.
  void only_programs(const std::vector<std::string>& names) {
    path_env_.reset();
    path_env_.emplace("PATH", vt::make_fake_bin(tmp_ / ("bin" + std::to_string(++bins_)), names));
  }

  std::vector<vt::FakeCall> calls() const { return vt::read_fake_log(log_); }

  // The one recorded run; fails the test when there was not exactly one.
  vt::FakeCall only_call() const {
    const std::vector<vt::FakeCall> all = calls();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? vt::FakeCall{} : all.front();
  }

  void clear_log() { fs::remove(log_); }

  vt::TempDir tmp_;
  std::string log_;
  std::string home_;
  std::optional<vt::ScopedEnv> path_env_;
  vt::ScopedEnv log_env_;
  vt::ScopedEnv home_env_;
  vt::ScopedEnv quiet_env_;
  int bins_ = 0;
};

TEST_F(OpenersTest, PromoSnippetPrintsTheTwoLinesUnlessQuiet) {
  EXPECT_EQ(_promo_shell_snippet(),
            "printf '%s\\n%s\\n' 'Kestova 技術ライブラリへ（任意）' 'https://" VANTREL_PROMO_HOST
            "/technical-library.html?utm_source=vantrel&utm_medium="
            "terminal&utm_campaign=tools'; ");
  if (!vt::on_windows()) {
    EXPECT_EQ(run_bash(_promo_shell_snippet(), tmp_.path(), home_).out, kPromoLines);
  }
  for (const char* value : {"0", "true", " 1", ""}) {
    vt::ScopedEnv quiet("VANTREL_QUIET", value);
    EXPECT_FALSE(_promo_shell_snippet().empty()) << "VANTREL_QUIET='" << value << "'";
  }
  vt::ScopedEnv quiet("VANTREL_QUIET", "1");
  EXPECT_EQ(_promo_shell_snippet(), "");
}

TEST_F(OpenersTest, TargetFolderIsTheFolderOrItsParent) {
  SKIP_UNLESS(other);
  const std::string dir = folder("dir");
  vt::write_file(dir + "/file.txt", "x");
  vt::make_symlink(dir, tmp_ / "link");
  struct Case {
    std::string given;
    std::string target;  // empty: S4 naming `missing`
    std::string missing;
  };
  const Case kCases[] = {
      {dir, dir, ""},
      {dir + "/file.txt", dir, ""},
      {dir + "/missing", dir, ""},
      {tmp_ / "link", tmp_ / "link", ""},
      {dir + "/missing/deeper", "", dir + "/missing"},
      {dir + "/file.txt/below", "", dir + "/file.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.given);
    for (bool terminal : {false, true}) {
      clear_log();
      const auto open = [&] {
        if (terminal) {
          open_terminal(c.given, false);
        } else {
          open_file_manager(c.given);
        }
      };
      if (c.target.empty()) {
        try {
          open();
          ADD_FAILURE() << "no failure";
        } catch (const VantrelError& error) {
          EXPECT_EQ(error.code(), "S4");
          EXPECT_EQ(error.message(), "ディレクトリがありません: " + c.missing);
        }
        EXPECT_TRUE(calls().empty());
        continue;
      }
      open();
      const vt::FakeCall call = only_call();
      ASSERT_EQ(call.size(), terminal ? 3u : 2u);
      EXPECT_EQ(
          call.back(),
          terminal ? "bash -lc " + sh_quote("cd " + sh_quote(c.target) + "; exec bash") : c.target);
    }
  }
}

TEST_F(OpenersTest, OtherSystemsWithoutProgramsFailWithS2AfterTheFolderCheck) {
  SKIP_UNLESS(other);
  const std::string dir = folder("dir");
  only_programs({});
  const auto failure = [](const auto& open) -> std::string {
    try {
      open();
    } catch (const VantrelError& error) {
      return error.code() + " " + error.message();
    }
    return "none";
  };
  EXPECT_EQ(failure([&] { open_file_manager(dir); }),
            "S2 この OS ではフォルダを開けません。Drive for Desktop: "
            "https://www.google.com/drive/download/");
  EXPECT_EQ(failure([&] { open_terminal(dir); }), "S2 利用可能なターミナルが見つかりません。");
  EXPECT_EQ(failure([&] { open_file_manager(dir + "/a/b"); }),
            "S4 ディレクトリがありません: " + dir + "/a");
  EXPECT_EQ(failure([&] { open_terminal(dir + "/a/b"); }),
            "S4 ディレクトリがありません: " + dir + "/a");
}

TEST_F(OpenersTest, OtherSystemsStartTheFirstEmulatorFound) {
  SKIP_UNLESS(other);
  const std::string dir = folder("dir");
  struct Case {
    std::vector<std::string> present;
    std::string started;
    std::string status_variable;
  };
  const Case kCases[] = {
      {{"xterm", "konsole", "gnome-terminal", "x-terminal-emulator"},
       "x-terminal-emulator",
       "VANTREL_FAKE_X_TERMINAL_EMULATOR_STATUS"},
      {{"xterm", "konsole", "gnome-terminal"},
       "gnome-terminal",
       "VANTREL_FAKE_GNOME_TERMINAL_STATUS"},
      {{"xterm", "konsole"}, "konsole", "VANTREL_FAKE_KONSOLE_STATUS"},
      {{"xterm"}, "xterm", "VANTREL_FAKE_XTERM_STATUS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.started);
    only_programs(c.present);
    clear_log();
    // The emulator found first fails: no further one is tried.
    vt::ScopedEnv fail(c.status_variable, "1");
    open_terminal(dir, false);
    const vt::FakeCall call = only_call();
    ASSERT_EQ(call.size(), 3u);
    EXPECT_EQ(call[0], c.started);
    EXPECT_EQ(call[1], "-e");
  }
}

TEST_F(OpenersTest, OtherSystemsEmulatorCommandWorkedExamples) {
  SKIP_UNLESS(other);
  struct Case {
    std::string name;      // under the temporary folder
    std::string expected;  // <F> stands for the temporary folder's text
  };
  const Case kCases[] = {
      {"home/me/Drive/Q3", "bash -lc 'cd '\"'\"'<F>/home/me/Drive/Q3'\"'\"'; exec bash'"},
      {"home/me/Q3's",
       "bash -lc 'cd '\"'\"'<F>/home/me/Q3'\"'\"'\"'\"'\"'\"'\"'\"'s'\"'\"'; exec bash'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_log();
    vt::make_dirs(tmp_ / c.name);
    open_terminal(tmp_ / c.name, false);
    std::string expected = c.expected;
    expected.replace(expected.find("<F>"), 3, tmp_.path());
    EXPECT_EQ(only_call().at(2), expected);
  }
}

TEST_F(OpenersTest, OtherSystemsHostileFolderNamesReachBashAsTheFolder) {
  SKIP_UNLESS(other);
  const std::string work = tmp_ / "work";
  vt::make_dirs(work);
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    clear_log();
    const std::string dir = folder(name);
    open_terminal(dir, true);
    const vt::FakeCall call = only_call();
    ASSERT_EQ(call.size(), 3u);
    // The emulator runs its "-e" text as a command; the final shell reads "pwd".
    const vt::RunResult run = run_bash(call[2], work, home_, "pwd\n");
    EXPECT_EQ(run.out, kPromoLines + dir + "\n");
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_FALSE(marker_under(tmp_.path()));
}

TEST_F(OpenersTest, MacosTerminalScript) {
  SKIP_UNLESS(macos);
  const std::string plain = tmp_ / "Users/me/My Drive/Q3";
  const std::string quote = tmp_ / "Users/me/a\"b";
  vt::make_dirs(plain);
  vt::make_dirs(quote);
  struct Case {
    std::string dir;
    bool show_promo;
    std::string line4;
  };
  const Case kCases[] = {
      {plain, false, "    do script \"cd '" + plain + "'; true\""},
      {quote, false, "    do script \"cd '" + tmp_.path() + "/Users/me/a\\\"b'; true\""},
      {plain, true, "    do script \"cd '" + plain + "'; " + promo_in_applescript() + "true\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line4);
    clear_log();
    open_terminal(c.dir, c.show_promo);
    const vt::FakeCall call = only_call();
    ASSERT_EQ(call.size(), 3u);
    EXPECT_EQ(call[0], "osascript");
    EXPECT_EQ(call[1], "-e");
    const std::vector<std::string> expected{
        "", "tell application \"Terminal\"", "    activate", c.line4, "end tell", ""};
    EXPECT_EQ(split_lines(call[2]), expected);
  }
}

TEST_F(OpenersTest, MacosTerminalScriptKeepsHostileFoldersInsideItsString) {
  SKIP_UNLESS(macos);
  const std::string work = tmp_ / "work";
  vt::make_dirs(work);
  const std::string prefix =
      "\n"
      "tell application \"Terminal\"\n"
      "    activate\n"
      "    do script ";
  const std::string suffix = "\nend tell\n";
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    clear_log();
    const std::string dir = folder(name);
    open_terminal(dir, true);
    const std::string script = only_call().at(2);
    ASSERT_TRUE(script.starts_with(prefix));
    const auto literal = read_applescript_literal(script, prefix.size());
    ASSERT_TRUE(literal.has_value());
    // The string ends where the script's own line ends, not earlier.
    EXPECT_EQ(script.substr(literal->second), suffix);
    // What Terminal's shell runs: back in the folder, the promo printed, nothing else run.
    const vt::RunResult run = run_bash(literal->first + "\npwd", work, home_);
    EXPECT_EQ(run.out, kPromoLines + dir + "\n");
  }
  EXPECT_FALSE(marker_under(tmp_.path()));
}

TEST_F(OpenersTest, MacosItermScriptWhenItermIsInstalled) {
  SKIP_UNLESS(macos);
  vt::make_dirs(home_ + "/Applications/iTerm.app");
  // iTerm's scripting fails: that is the failure, and Terminal is still not tried.
  std::optional<vt::ScopedEnv> fail(std::in_place, "VANTREL_FAKE_OSASCRIPT_STATUS", "1");
  const std::string plain = folder("Q3");
  for (bool show_promo : {false, true}) {
    clear_log();
    try {
      open_terminal(plain, show_promo);
      ADD_FAILURE() << "no failure";
    } catch (const VantrelError& error) {
      EXPECT_EQ(error.code(), "S2");
      EXPECT_TRUE(error.message().starts_with(
          "ターミナルを開けませんでした: 'osascript' が終了ステータス 1 で終了しました。"))
          << error.message();
      EXPECT_NE(error.message().find("「iTerm」の制御を許可します。"), std::string::npos);
    }
    const vt::FakeCall call = only_call();
    ASSERT_EQ(call.size(), 3u);
    EXPECT_EQ(call[1], "-e");
    const std::vector<std::string> expected{
        "",
        "set folderPath to \"" + plain + "\"",
        "tell application \"iTerm\"",
        "    activate",
        "    if (count of windows) = 0 then",
        "        create window with default profile",
        "    else",
        "        tell current window",
        "            create tab with default profile",
        "        end tell",
        "    end if",
        "    tell current session of current window",
        "        write text \"cd \" & quoted form of folderPath & \"; " +
            (show_promo ? promo_in_applescript() : "") + "true\"",
        "    end tell",
        "end tell",
        ""};
    EXPECT_EQ(split_lines(call[2]), expected);
  }
  fail.reset();
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    clear_log();
    const std::string dir = folder(name);
    open_terminal(dir, true);
    const std::string script = only_call().at(2);
    if (holds_control(name)) {
      // Typed as a word the shell rebuilds instead (MacosTypedCommandIsOnePrintableLine).
      EXPECT_TRUE(script.starts_with("\ntell application \"iTerm\"\n"));
      continue;
    }
    const std::string head = "\nset folderPath to ";
    ASSERT_TRUE(script.starts_with(head));
    const auto literal = read_applescript_literal(script, head.size());
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(literal->first, dir);
    EXPECT_TRUE(script.substr(literal->second).starts_with("\ntell application \"iTerm\"\n"));
  }
}

// What Terminal and iTerm type is one printable line, whatever the folder's name, and the
// shell that reads it lands in the folder: bash, and zsh (Terminal's default) where installed.
TEST_F(OpenersTest, MacosTypedCommandIsOnePrintableLine) {
  SKIP_UNLESS(macos);
  if (vt::on_windows()) GTEST_SKIP() << "no POSIX shell";
  std::vector<std::string> shells = {"/bin/bash"};
  if (fs::exists("/usr/bin/zsh")) shells.push_back("/usr/bin/zsh");
  const std::string work = tmp_ / "work";
  vt::make_dirs(work);
  // Names whose characters a line editor acts on: Ctrl-C cancels the typed line, CR and LF
  // end it, TAB completes, ESC starts a key sequence, DEL erases, U+0085 is a C1 control.
  std::vector<std::string> names = {
      "a\x03touch pwned\rb",
      "cr\rtouch pwned",
      "tab\t\tcompletion",
      "esc\x1b[31mred\x1b[0m",
      "del\x7f\x7f\x7fx",
      "nel\xc2\x85touch pwned",
      "\x01\x1f",
      "quotes ' \" back\\slash $HOME `touch pwned` \x03",
      "\\'\x03\\",
      "共有\nフォルダ（田中）\x03",
  };
  names.insert(names.end(), std::begin(kHostileNames), std::end(kHostileNames));
  for (const bool iterm : {false, true}) {
    if (iterm) vt::make_dirs(home_ + "/Applications/iTerm.app");
    for (const std::string& name : names) {
      SCOPED_TRACE((iterm ? "iTerm, " : "Terminal, ") + sh_quote(name));
      clear_log();
      const std::string dir = folder(name);
      open_terminal(dir, true);
      const std::optional<std::string> typed = vt::applescript_typed_text(only_call().at(2));
      ASSERT_TRUE(typed.has_value()) << only_call().at(2);
      EXPECT_FALSE(holds_control(*typed)) << *typed;
      for (const std::string& shell : shells) {
        SCOPED_TRACE(shell);
        const vt::RunResult run = vt::run_binary(
            shell, {"-s"},
            {.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home_}}, .cwd = work, .stdin_text = *typed + "\npwd\n"});
        EXPECT_EQ(run.out, kPromoLines + dir + "\n");
        EXPECT_EQ(run.err, "");
      }
    }
  }
  EXPECT_FALSE(marker_under(tmp_.path()));
}

TEST_F(OpenersTest, MacosNotification) {
  SKIP_UNLESS(macos);
  struct Case {
    std::string message;
    std::string script;
  };
  const Case kCases[] = {
      {"/Users/me/My Drive/Q3",
       "display notification \"/Users/me/My Drive/Q3\" with title \"Vantrel\""},
      {"一行目\n\"二\"行目\\",
       "display notification \"一行目\n\\\"二\\\"行目\\\\\" with title \"Vantrel\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    clear_log();
    notify("Vantrel", c.message);
    EXPECT_EQ(only_call(), (vt::FakeCall{"osascript", "-e", c.script}));
  }
  clear_log();
  vt::ScopedEnv quiet("VANTREL_QUIET", "1");
  notify("Vantrel", "x");
  EXPECT_TRUE(calls().empty());
}

TEST_F(OpenersTest, NoNotificationOffMacos) {
  if (kPlatform == Platform::macos) GTEST_SKIP() << "macOS notifies";
  notify("Vantrel", "x");
  EXPECT_TRUE(calls().empty());
}

// Windows itself: vantrel.exe's vectors are checked by the Windows end-to-end tests, with
// the real cmd.
#define SKIP_UNLESS_SIMULATED_WINDOWS() \
  SKIP_UNLESS(windows);                 \
  if (vt::on_windows()) GTEST_SKIP() << "fake cmd and names Windows cannot hold"

// What wt makes of one argument: "\;" is a literal ";", a bare ";" would end the subcommand.
std::optional<std::string> wt_unescape(const std::string& arg) {
  std::string out;
  for (size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] == ';') return std::nullopt;
    if (arg[i] == '\\' && i + 1 < arg.size() && arg[i + 1] == ';') ++i;
    out += arg[i];
  }
  return out;
}

const std::string kCmdPromo =
    "echo Kestova 技術ライブラリへ（任意） && echo https://" VANTREL_PROMO_HOST
    "/technical-library.html?utm_source=vantrel^&utm_medium=terminal^&utm_campaign=tools";

TEST_F(OpenersTest, WindowsTerminalStartsInTheFolder) {
  SKIP_UNLESS_SIMULATED_WINDOWS();
  const std::string cwd_log = tmp_ / "cwd.log";
  vt::ScopedEnv cwd_env("VANTREL_FAKE_CWD_LOG", cwd_log);
  const std::string dir = folder("Q3");
  const std::string own_cwd = fs::current_path().string();
  struct Case {
    bool with_wt;
    bool show_promo;
    bool quiet;
    vt::FakeCall expected;
    std::string cwd;  // where the program started
  };
  const Case kCases[] = {
      {true, true, false, {"wt", "-d", dir, "cmd", "/k", kCmdPromo}, own_cwd},
      {true, false, false, {"wt", "-d", dir, "cmd"}, own_cwd},
      {true, true, true, {"wt", "-d", dir, "cmd"}, own_cwd},
      {false, true, false, {"cmd", "/k", kCmdPromo}, dir},
      {false, false, false, {"cmd"}, dir},
      {false, true, true, {"cmd"}, dir},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.expected));
    // Either way cmd stays reachable by name; wt only when the case has it.
    only_programs(c.with_wt ? std::vector<std::string>{"cmd", "wt"}
                            : std::vector<std::string>{"cmd"});
    vt::ScopedEnv quiet("VANTREL_QUIET", c.quiet ? std::optional<std::string>("1") : std::nullopt);
    clear_log();
    fs::remove(cwd_log);
    open_terminal(dir + "/file.txt", c.show_promo);
    EXPECT_EQ(only_call(), c.expected);
    EXPECT_EQ(vt::read_fake_cwd_log(cwd_log), std::vector<std::string>{c.cwd});
  }
}

TEST_F(OpenersTest, WindowsHostileFolderReachesOnlyTheWorkingFolderOrWtsOption) {
  SKIP_UNLESS_SIMULATED_WINDOWS();
  const std::string cwd_log = tmp_ / "cwd.log";
  vt::ScopedEnv cwd_env("VANTREL_FAKE_CWD_LOG", cwd_log);
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    const std::string dir = folder(name);
    for (bool with_wt : {true, false}) {
      only_programs(with_wt ? std::vector<std::string>{"cmd", "wt"}
                            : std::vector<std::string>{"cmd"});
      clear_log();
      fs::remove(cwd_log);
      open_terminal(dir, true);
      const vt::FakeCall call = only_call();
      if (with_wt) {
        // -d's value is the folder once wt has read its "\;"; the rest is the plain cmd.
        ASSERT_EQ(call.size(), 6u);
        EXPECT_EQ(call[1], "-d");
        EXPECT_EQ(wt_unescape(call[2]), dir) << call[2];
        EXPECT_EQ(vt::FakeCall(call.begin() + 3, call.end()),
                  (vt::FakeCall{"cmd", "/k", kCmdPromo}));
      } else {
        EXPECT_EQ(call, (vt::FakeCall{"cmd", "/k", kCmdPromo}));
        EXPECT_EQ(vt::read_fake_cwd_log(cwd_log), std::vector<std::string>{dir});
      }
    }
  }
}

TEST_F(OpenersTest, FileManagerPerPlatform) {
  const std::string dir = folder("Q3 (共有)");
  open_file_manager(dir + "/missing-file.txt");
  const vt::FakeCall call = only_call();
  switch (kPlatform) {
    case Platform::macos:
      EXPECT_EQ(call, (vt::FakeCall{"open", dir}));
      break;
    case Platform::windows:
      EXPECT_EQ(call, (vt::FakeCall{"explorer", dir}));
      break;
    case Platform::other:
      EXPECT_EQ(call, (vt::FakeCall{"xdg-open", dir}));
      break;
  }
}

TEST_F(OpenersTest, ProgramThatCannotStartIsAnOperatingSystemError) {
  // Windows finds cmd in its system folder whatever PATH says.
  if (vt::on_windows()) GTEST_SKIP() << "cmd always starts";
  const std::string dir = folder("dir");
  only_programs({});
  if (kPlatform == Platform::other) {
    // Found by the search, but the system cannot run it.
    const std::string bin = tmp_ / "broken";
    vt::write_file(bin + "/x-terminal-emulator", "#!/nonexistent/interpreter\n");
    fs::permissions(bin + "/x-terminal-emulator", fs::perms::owner_all);
    path_env_.reset();
    path_env_.emplace("PATH", bin);
  }
  EXPECT_THROW(open_terminal(dir), std::system_error);
  if (kPlatform == Platform::macos) {
    EXPECT_THROW(notify("Vantrel", "x"), std::system_error);
  }
}

// A program whose exit status says whether it did its job: waited for, or detached and waited
// for up to the limit; a non-zero status is S2 with the program's name and status. The fake
// wt stands for it, being a fake on every platform the tests run on.
TEST_F(OpenersTest, CheckedProgramFailsOnANonZeroStatus) {
  if (vantrel::sys::kSimulated) GTEST_SKIP() << "the same code as the native build";
  const std::string kFailure =
      "S2 フォルダを開けませんでした: 'wt' が終了ステータス 3 で終了しました。ヒント";
  struct Case {
    bool detach;
    const char* status;
    std::string failure;  // empty: none
  };
  const Case kCases[] = {
      {false, "0", ""}, {false, "3", kFailure}, {true, "0", ""}, {true, "3", kFailure}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.detach ? "detached" : "waited") + ", status " + c.status);
    vt::ScopedEnv status("VANTREL_FAKE_WT_STATUS", c.status);
    clear_log();
    std::string failure;
    try {
      // A limit far beyond what the fake takes, however busy the machine.
      _start_checked({"wt", "a b"}, c.detach, "フォルダを開けませんでした: ", "ヒント",
                     std::chrono::seconds(60));
    } catch (const VantrelError& error) {
      failure = error.code() + " " + error.message();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(only_call(), (vt::FakeCall{"wt", "a b"}));
  }
}

// Detached, a program still running at the limit counts as started, and is left running.
TEST_F(OpenersTest, CheckedDetachedProgramStillRunningAtTheLimitIsLeftRunning) {
  if (vantrel::sys::kSimulated) GTEST_SKIP() << "the same code as the native build";
  const std::string release = tmp_ / "release";
  const std::string done = tmp_ / "done";
  // The status it ends with later comes too late to count.
  vt::ScopedEnv env({{"VANTREL_FAKE_WT_WAIT_FOR", release},
                     {"VANTREL_FAKE_WT_DONE", done},
                     {"VANTREL_FAKE_WT_STATUS", "3"}});
  EXPECT_NO_THROW(_start_checked({"wt"}, true, "x: ", "", std::chrono::milliseconds(200)));
  EXPECT_EQ(vt::read_file(done), "");
  vt::write_file(release);
  for (int i = 0; i < 3000 && vt::read_file(done).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // It went on to its end: nothing killed it at the limit.
  EXPECT_NE(vt::read_file(done), "");
}

}  // namespace

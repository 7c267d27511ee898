// The built binaries opening a resolved My Drive folder, with fake desktop programs on PATH
// recording what they were started with.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/quoting.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;

// Every test resolves this address, so the folder that gets opened is the variant's My Drive, as
// given by my_drive.
constexpr const char* kMyDriveUrl = "https://drive.google.com/drive/my-drive";

// Chooses the binary: the native build, or the simulated macOS or Windows build.
enum class Variant { native, macos, windows };

// A home folder holding a Drive mount in both layouts: ~/Google Drive (Linux, Windows) and
// ~/Library/CloudStorage (macOS), each with My Drive.
class OpenersE2eTest : public ::testing::Test {
 protected:
  // Both layouts are created, so any variant finds its My Drive in the same home. work_ is the
  // working folder of every run.
  OpenersE2eTest() {
    vt::make_dirs(home_ + "/Google Drive/My Drive");
    vt::make_dirs(home_ + "/Library/CloudStorage/GoogleDrive-x/My Drive");
    vt::make_dirs(work_);
  }

  // Variant::native breaks out of the switch and reaches the final return of kVantrel.
  static std::string binary(Variant v) {
    switch (v) {
      case Variant::macos:
        return vt::kVantrelSimMacos;
      case Variant::windows:
        return vt::kVantrelSimWindows;
      case Variant::native:
        break;
    }
    return vt::kVantrel;
  }

  // The folder a My Drive address resolves to.
  std::string my_drive(Variant v) const {
    return v == Variant::macos ? home_ + "/Library/CloudStorage/GoogleDrive-x/My Drive"
                               : home_ + "/Google Drive/My Drive";
  }

  // PATH with only the named fake programs.
  std::string only_programs(const std::vector<std::string>& names) {
    // Each call uses a fresh folder (bin1, bin2, …), so a fake set made for an earlier case never
    // leaks into a later one. The returned string becomes PATH.
    return vt::make_fake_bin(tmp_ / ("bin" + std::to_string(++bins_)), names);
  }

  // Runs a variant with the fakes recording to a fresh log; `env` adds or replaces variables.
  vt::RunResult run(Variant v, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}, bool merge = false) {
    // Both logs are removed first, so calls() and cwds() read only the programs started by this
    // run.
    fs::remove(log_);
    fs::remove(cwd_log_);
    // By default PATH holds every fake. When `merge` is set, standard error is merged into `out`,
    // which lets a test check the order of the two streams.
    vt::RunOptions options{.env = {{"PATH", vt::fake_path()},
                                   {"HOME", home_},
                                   {"VANTREL_FAKE_LOG", log_},
                                   {"VANTREL_FAKE_CWD_LOG", cwd_log_}},
                           .cwd = work_,
                           .stdin_text = "",
                           .merge_output = merge};
    // A caller's value replaces the default under the same key, for example PATH from
    // only_programs.
    for (const auto& [key, value] : env) options.env[key] = value;
    return vt::run_binary(binary(v), args, options);
  }

  std::vector<vt::FakeCall> calls() const { return vt::read_fake_log(log_); }
  std::vector<std::string> cwds() const { return vt::read_fake_cwd_log(cwd_log_); }

  vt::TempDir tmp_;
  std::string home_ = tmp_ / "home";
  std::string work_ = tmp_ / "work";
  std::string log_ = tmp_ / "fake.log";
  std::string cwd_log_ = tmp_ / "cwd.log";
  int bins_ = 0;
};

// One expected run: the program's name, texts that must stand in its arguments, and the
// folder it starts in (<W>: the run's own).
struct Expected {
  std::string program;
  std::vector<std::string> fragments;
  // Only "<P>" is compared against the resolved folder; any other value means work_.
  std::string cwd = "<W>";
};

// Skips index 0, the program name, and ends each argument with the \x1f separator. A fragment such
// as "-e\x1f…" therefore pins two adjacent arguments, and "<P>\x1f" pins a whole argument. For
// example, {"xdg-open", "/h/My Drive"} becomes "/h/My Drive\x1f".
std::string joined_args(const vt::FakeCall& call) {
  std::string text;
  for (size_t i = 1; i < call.size(); ++i) text += call[i] + "\x1f";
  return text;
}

bool any_call_contains(const std::vector<vt::FakeCall>& calls, const std::string& fragment) {
  for (const vt::FakeCall& call : calls) {
    if (joined_args(call).find(fragment) != std::string::npos) return true;
  }
  return false;
}

// For each case, the test sets whether iTerm.app exists and can restrict PATH. It then checks the
// printed folder, the empty standard error, and each recorded program in order, with its working
// folder and argument fragments.
TEST_F(OpenersE2eTest, EachPlatformOpensFileManagerAndTerminal) {
  struct Case {
    std::string label;
    Variant variant;
    std::string open;
    std::optional<std::vector<std::string>> programs;  // no value: every fake
    bool iterm;
    std::vector<Expected> expected;  // <P> stands for the resolved folder
  };
  const std::string notification = "display notification \"<P>\" with title \"Vantrel\"";
  const std::string terminal_app = "tell application \"Terminal\"";
  const std::string iterm_app = "tell application \"iTerm\"";
  // '"'"' closes the outer single quote, adds a double-quoted quote and reopens, so the fragment
  // shows the folder single-quoted inside bash's -lc argument.
  const std::string bash_cd = "bash -lc 'cd '\"'\"'<P>'\"'\"'; printf";
  // The literal is split after \x1f because a hex escape keeps reading hex digits: "\x1fecho"
  // would read "ec" into the escape.
  const std::string cmd_promo =
      "cmd\x1f/k\x1f"
      "echo Kestova";
  // Expected entries are in the order the programs are started. On macOS, for example, every run
  // ends with an osascript notification after the opener.
  const Case kCases[] = {
      {"native files", Variant::native, "files", std::nullopt, false, {{"xdg-open", {"<P>\x1f"}}}},
      {"native terminal",
       Variant::native,
       "terminal",
       std::nullopt,
       false,
       {{"x-terminal-emulator", {"-e\x1f" + bash_cd}}}},
      {"native both",
       Variant::native,
       "both",
       std::nullopt,
       false,
       {{"xdg-open", {"<P>"}}, {"x-terminal-emulator", {bash_cd}}}},
      {"native terminal, xterm only",
       Variant::native,
       "terminal",
       std::vector<std::string>{"xterm"},
       false,
       {{"xterm", {"-e\x1f" + bash_cd}}}},
      {"macOS files",
       Variant::macos,
       "files",
       std::nullopt,
       false,
       {{"open", {"<P>\x1f"}}, {"osascript", {"-e\x1f" + notification}}}},
      {"macOS terminal",
       Variant::macos,
       "terminal",
       std::nullopt,
       false,
       {{"osascript", {"-e\x1f", terminal_app, "do script \"cd '<P>'; printf"}},
        {"osascript", {notification}}}},
      {"macOS terminal, iTerm",
       Variant::macos,
       "terminal",
       std::nullopt,
       true,
       {{"osascript", {iterm_app, "set folderPath to \"<P>\""}}, {"osascript", {notification}}}},
      {"macOS both",
       Variant::macos,
       "both",
       std::nullopt,
       false,
       {{"open", {"<P>"}}, {"osascript", {terminal_app}}, {"osascript", {notification}}}},
      {"Windows files",
       Variant::windows,
       "files",
       std::nullopt,
       false,
       {{"explorer", {"<P>\x1f"}}}},
      {"Windows terminal, wt",
       Variant::windows,
       "terminal",
       std::nullopt,
       false,
       {{"wt", {"-d\x1f<P>\x1f" + cmd_promo}}}},
      {"Windows terminal, cmd",
       Variant::windows,
       "terminal",
       std::vector<std::string>{"cmd", "explorer"},
       false,
       {{"cmd",
         {"/k\x1f"
          "echo Kestova"},
         "<P>"}}},
      {"Windows both",
       Variant::windows,
       "both",
       std::nullopt,
       false,
       {{"explorer", {"<P>"}}, {"wt", {cmd_promo}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The previous case's iTerm.app is removed, so only cases with iterm set make the macOS binary
    // script iTerm instead of Terminal.
    fs::remove_all(home_ + "/Applications");
    if (c.iterm) vt::make_dirs(home_ + "/Applications/iTerm.app");
    std::map<std::string, std::string> env;
    // Limits what can be found. With only xterm on PATH, for example, the native terminal case
    // falls back to xterm.
    if (c.programs) env["PATH"] = only_programs(*c.programs);
    const vt::RunResult result = run(c.variant, {"--open", c.open, kMyDriveUrl}, env);
    const std::string path = my_drive(c.variant);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, path + "\n");
    EXPECT_EQ(result.err, "");
    const std::vector<vt::FakeCall> got = calls();
    const std::vector<std::string> got_cwds = cwds();
    // The sizes are asserted first, so the loop below never indexes past the recorded calls.
    ASSERT_EQ(got.size(), c.expected.size());
    ASSERT_EQ(got_cwds.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i][0], c.expected[i].program);
      EXPECT_EQ(got_cwds[i], c.expected[i].cwd == "<P>" ? path : work_);
      for (std::string fragment : c.expected[i].fragments) {
        // Only the first "<P>" is replaced; each fragment in this table holds at most one.
        if (const size_t at = fragment.find("<P>"); at != std::string::npos) {
          fragment.replace(at, 3, path);
        }
        EXPECT_NE(joined_args(got[i]).find(fragment), std::string::npos)
            << "missing " << fragment << " in " << joined_args(got[i]);
      }
    }
  }
}

// Only xdg-open is on PATH, so the file manager opens but no terminal can be found. The run fails
// with [S2] and prints no path.
TEST_F(OpenersE2eTest, BothWhenTheTerminalCannotOpen) {
  const vt::RunResult result = run(Variant::native, {"--open", "both", kMyDriveUrl},
                                   {{"PATH", only_programs({"xdg-open"})}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "[S2] 利用可能なターミナルが見つかりません。\n");
  // The file manager was started before the failure, and stays so.
  EXPECT_EQ(calls(), (std::vector<vt::FakeCall>{{"xdg-open", my_drive(Variant::native)}}));
}

// --print-only wins over --open: the path is printed and no fake program is started.
TEST_F(OpenersE2eTest, PrintOnlyWithTerminalOnlyPrints) {
  for (Variant v : {Variant::native, Variant::macos, Variant::windows}) {
    SCOPED_TRACE(binary(v));
    const vt::RunResult result = run(v, {"--print-only", "--open", "terminal", kMyDriveUrl});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, my_drive(v) + "\n");
    EXPECT_TRUE(calls().empty());
  }
}

// The promo is detected by "utm_campaign=tools" in any argument, and the notification by "display
// notification". Only macOS notifies. VANTREL_QUIET quiets the run only when it is exactly "1";
// "0", "true", " 1" and "" do not, and --quiet still quiets with "0".
TEST_F(OpenersE2eTest, QuietNoPromoAndNoNotify) {
  struct Case {
    Variant variant;
    std::vector<std::string> options;
    std::optional<std::string> quiet;  // VANTREL_QUIET from outside
    bool promo;
    bool notification;
  };
  const Case kCases[] = {
      {Variant::macos, {}, std::nullopt, true, true},
      {Variant::macos, {"--quiet"}, std::nullopt, false, false},
      {Variant::macos, {"--no-promo"}, std::nullopt, false, true},
      {Variant::macos, {"--no-notify"}, std::nullopt, true, false},
      {Variant::macos, {}, "1", false, false},
      {Variant::macos, {}, "0", true, true},
      {Variant::macos, {}, "true", true, true},
      {Variant::macos, {}, " 1", true, true},
      {Variant::macos, {}, "", true, true},
      {Variant::macos, {"--quiet"}, "0", false, false},
      {Variant::native, {}, std::nullopt, true, false},
      {Variant::native, {"--quiet"}, std::nullopt, false, false},
      {Variant::native, {"--no-promo"}, std::nullopt, false, false},
      {Variant::native, {}, "1", false, false},
      {Variant::windows, {}, std::nullopt, true, false},
      {Variant::windows, {"--quiet"}, std::nullopt, false, false},
      {Variant::windows, {"--no-promo"}, std::nullopt, false, false},
      {Variant::windows, {}, "1", false, false},
      {Variant::windows, {}, " 1", true, false},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--open", "terminal", kMyDriveUrl});
    std::map<std::string, std::string> env;
    if (c.quiet) env["VANTREL_QUIET"] = *c.quiet;
    SCOPED_TRACE(binary(c.variant) + " " + ::testing::PrintToString(c.options) +
                 " VANTREL_QUIET=" + c.quiet.value_or("(unset)"));
    const vt::RunResult result = run(c.variant, args, env);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, my_drive(c.variant) + "\n");
    const std::vector<vt::FakeCall> got = calls();
    // The terminal launch is always one call; a notification adds a second.
    ASSERT_EQ(got.size(), c.notification ? 2u : 1u);
    EXPECT_EQ(any_call_contains(got, "utm_campaign=tools"), c.promo);
    EXPECT_EQ(any_call_contains(got, "display notification"), c.notification);
  }
}

// The address is not a Drive one, so the run fails with [S1]. merge is true, so "(notified)\n"
// arriving before the failure line in `out` shows the notification ran first. --print-only does
// not stop it.
TEST_F(OpenersE2eTest, FailureIsNotifiedBeforeItsLine) {
  const std::string line = "[S1] このタブは Google Drive / Docs の URL ではありません。\n";
  const std::string script =
      "display notification \"このタブは Google Drive / Docs の URL ではありません。\" with "
      "title \"Vantrel\"";
  struct Case {
    Variant variant;
    std::vector<std::string> options;
    bool notification;
  };
  const Case kCases[] = {
      {Variant::macos, {}, true},
      {Variant::macos, {"--print-only"}, true},
      {Variant::macos, {"--no-notify"}, false},
      {Variant::macos, {"--quiet"}, false},
      {Variant::native, {}, false},
      {Variant::windows, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(binary(c.variant) + " " + ::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.push_back("https://example.com/drive/folders/abc");
    // The fake osascript says when it ran, on the same stream as the failure line.
    const vt::RunResult result =
        run(c.variant, args, {{"VANTREL_FAKE_OSASCRIPT_STDOUT", "(notified)\n"}}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, (c.notification ? "(notified)\n" : "") + line);
    const std::vector<vt::FakeCall> expected =
        c.notification ? std::vector<vt::FakeCall>{{"osascript", "-e", script}}
                       : std::vector<vt::FakeCall>{};
    EXPECT_EQ(calls(), expected);
  }
}

// In each macOS and Windows case, PATH lacks the program the opener needs; for example, macOS
// files with only osascript has no open. The native case finds a script whose interpreter does not
// exist, so it is found but cannot start.
TEST_F(OpenersE2eTest, ProgramThatCannotStartIsOneLineFailure) {
  // Found on PATH, but the system cannot run it.
  const std::string broken = tmp_ / "broken";
  vt::write_file(broken + "/x-terminal-emulator", "#!/nonexistent/interpreter\n");
  // owner_all makes the script executable, so it is found on PATH and fails only when the system
  // tries to run it.
  fs::permissions(broken + "/x-terminal-emulator", fs::perms::owner_all);
  struct Case {
    Variant variant;
    std::string open;
    std::string path;
    std::string program;
  };
  const Case kCases[] = {
      {Variant::macos, "files", only_programs({"osascript"}), "open"},
      {Variant::macos, "terminal", only_programs({"open"}), "osascript"},
      {Variant::windows, "files", only_programs({"cmd", "wt"}), "explorer"},
      {Variant::windows, "terminal", only_programs({"explorer"}), "cmd"},
      {Variant::native, "terminal", broken, "x-terminal-emulator"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const vt::RunResult result =
        run(c.variant, {"--open", c.open, kMyDriveUrl}, {{"PATH", c.path}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("vantrel: ")) << result.err;
    EXPECT_NE(result.err.find(c.program), std::string::npos) << result.err;
    // The only newline is the last character, so the failure is exactly one line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    // No call is recorded. Even where osascript is on PATH, no notification is sent.
    EXPECT_TRUE(calls().empty());
  }
}

// The file manager (open, xdg-open) and macOS's scripted terminal tell by their exit status
// whether they did their job: a non-zero one fails the run. The other programs' statuses say
// nothing (explorer ends with 1 after opening its window; a terminal's is its shell's).
TEST_F(OpenersE2eTest, NonZeroStatusFailsOnlyForProgramsWhoseStatusMeansSomething) {
  // Shared start of the automation hint; each osascript case ends it with the application it
  // scripts.
  const std::string kAutomation =
      "オートメーションの許可を確認してください: システム設定 →「プライバシーとセキュリティ」→"
      "「オートメーション」で、vantrel を実行するアプリ（ターミナルやブラウザ）に「";
  struct Case {
    std::string label;
    Variant variant;
    std::string open;
    std::string status_variable;  // set to "3", or for explorer to its own "1"
    bool iterm;
    std::string failure;  // the line on standard error; empty: success
  };
  const Case kCases[] = {
      {"xdg-open", Variant::native, "files", "VANTREL_FAKE_XDG_OPEN_STATUS", false,
       "[S2] フォルダを開けませんでした: 'xdg-open' が終了ステータス 3 で終了しました。"},
      {"open", Variant::macos, "files", "VANTREL_FAKE_OPEN_STATUS", false,
       "[S2] フォルダを開けませんでした: 'open' が終了ステータス 3 で終了しました。"},
      {"osascript, Terminal", Variant::macos, "terminal", "VANTREL_FAKE_OSASCRIPT_STATUS", false,
       "[S2] ターミナルを開けませんでした: 'osascript' が終了ステータス 3 で終了しました。" +
           kAutomation + "ターミナル」の制御を許可します。"},
      {"osascript, iTerm", Variant::macos, "terminal", "VANTREL_FAKE_OSASCRIPT_STATUS", true,
       "[S2] ターミナルを開けませんでした: 'osascript' が終了ステータス 3 で終了しました。" +
           kAutomation + "iTerm」の制御を許可します。"},
      {"x-terminal-emulator", Variant::native, "terminal",
       "VANTREL_FAKE_X_TERMINAL_EMULATOR_STATUS", false, ""},
      {"explorer", Variant::windows, "files", "VANTREL_FAKE_EXPLORER_STATUS", false, ""},
      {"wt", Variant::windows, "terminal", "VANTREL_FAKE_WT_STATUS", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(home_ + "/Applications");
    if (c.iterm) vt::make_dirs(home_ + "/Applications/iTerm.app");
    // explorer gets "1", its usual status after opening a window; every other program gets "3".
    const vt::RunResult result =
        run(c.variant, {"--open", c.open, kMyDriveUrl},
            {{c.status_variable, c.label == "explorer" ? "1" : "3"}});
    const std::vector<vt::FakeCall> got = calls();
    // Requires the program to have been started, so a success case shows its status was ignored
    // rather than that it never ran.
    ASSERT_FALSE(got.empty());
    if (c.failure.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, my_drive(c.variant) + "\n");
      EXPECT_EQ(result.err, "");
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.failure + "\n");
    // macOS notifies the failure, through an osascript whose own status is not looked at.
    const std::string message = c.failure.substr(c.failure.find(' ') + 1);
    if (c.variant == Variant::macos) {
      EXPECT_EQ(got.back(), (vt::FakeCall{"osascript", "-e",
                                          "display notification " +
                                              vantrel::openers::applescript_string(message) +
                                              " with title \"Vantrel\""}));
    }
  }
}

}  // namespace

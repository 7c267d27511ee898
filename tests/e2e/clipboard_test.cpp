// `--copy` and `--paste` through the built binaries, with fake clipboard programs on PATH:
// which program each session uses and how it is started, what it is given or gives, and what
// a run without one reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"

extern char** environ;

namespace vantrel::testing {
namespace {

const std::string kMyDriveUrl = "https://drive.google.com/drive/my-drive";
const std::vector<std::string> kAllTools = {"wl-copy", "wl-paste", "xclip",
                                            "xsel",    "pbcopy",   "pbpaste"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The prefix of a fake program's variables: "VANTREL_FAKE_WL_COPY" for wl-copy.
std::string fake_key(const std::string& program) {
  std::string key = "VANTREL_FAKE_";
  for (const char c : program) key += c == '-' ? '_' : static_cast<char>(std::toupper(c));
  return key;
}

// A Drive home with one mount whose My Drive has a Japanese name, the named fake programs
// alone on PATH, and the session variables a test gives.
class ClipboardHome {
 public:
  ClipboardHome(sys::Platform platform, const std::vector<std::string>& tools)
      : home_(tmp_ / "home", platform), root_(home_.add_mount("a@example.com", "マイドライブ")) {
    make_dirs(tmp_ / "cwd");
    make_dirs(tmp_ / "bin");
    make_fake_bin(tmp_ / "bin", tools);
  }

  // The whole environment of a run: the home's, the fake programs', and `env`.
  std::map<std::string, std::string> environment(
      const std::map<std::string, std::string>& env) const {
    std::map<std::string, std::string> out = home_.env();
    out["PATH"] = tmp_ / "bin";
    out["VANTREL_FAKE_LOG"] = log();
    for (const auto& [name, value] : env) out[name] = value;
    return out;
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}) const {
    RunOptions options;
    options.env = environment(env);
    options.cwd = tmp_ / "cwd";
    return run_binary(binary, args, options);
  }

  std::string my_drive() const { return root_ + "/マイドライブ"; }
  std::string log() const { return tmp_ / "fake.log"; }
  std::string tmp(const std::string& relative) const { return tmp_ / relative; }

 private:
  TempDir tmp_;
  DriveHome home_;
  std::string root_;
};

struct Session {
  const char* label;
  const std::string& binary;
  sys::Platform platform;
  std::map<std::string, std::string> env;
  std::vector<std::string> tools;  // on PATH
  FakeCall copy;                   // the program that writes the clipboard, and its arguments
  FakeCall paste;                  // the one that reads it
};

const Session kSessions[] = {
    {"Wayland",
     kVantrel,
     sys::Platform::other,
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
     kAllTools,
     {"wl-copy"},
     {"wl-paste", "--no-newline"}},
    // XWayland: no wl-copy, but an X display.
    {"Wayland without wl-copy",
     kVantrel,
     sys::Platform::other,
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
     {"xclip"},
     {"xclip", "-selection", "clipboard", "-in"},
     {"xclip", "-selection", "clipboard", "-out"}},
    {"X with xclip and xsel",
     kVantrel,
     sys::Platform::other,
     {{"DISPLAY", ":0"}},
     {"xclip", "xsel", "wl-copy", "wl-paste"},
     {"xclip", "-selection", "clipboard", "-in"},
     {"xclip", "-selection", "clipboard", "-out"}},
    {"X with xsel",
     kVantrel,
     sys::Platform::other,
     {{"DISPLAY", ":0"}},
     {"xsel"},
     {"xsel", "--clipboard", "--input"},
     {"xsel", "--clipboard", "--output"}},
    // Started from the Finder: no locale, or one that is not UTF-8.
    {"macOS",
     kVantrelSimMacos,
     sys::Platform::macos,
     {{"LC_ALL", "C"}},
     kAllTools,
     {"pbcopy"},
     {"pbpaste"}},
};

TEST(Clipboard, CopyGivesTheResultToTheSessionsProgram) {
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.label);
    const ClipboardHome home(session.platform, session.tools);
    std::map<std::string, std::string> env = session.env;
    const std::string key = fake_key(session.copy.front());
    env[key + "_STDIN"] = home.tmp("clipboard");
    env[key + "_LOCALE"] = home.tmp("locale");
    struct Case {
      std::vector<std::string> args;
      std::string text;  // what goes on standard output and the clipboard, without line breaks
    };
    const Case kCases[] = {
        {{"--copy", "--print-only", kMyDriveUrl}, home.my_drive()},
        {{"--web", home.my_drive(), "--copy"}, kMyDriveUrl},
        {{"--copy", "--web", home.my_drive(), home.my_drive()}, kMyDriveUrl + "\n" + kMyDriveUrl},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.args));
      std::filesystem::remove(home.tmp("clipboard"));
      std::filesystem::remove(home.log());
      const RunResult r = home.run(session.binary, c.args, env);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.text + "\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(read_file(home.tmp("clipboard")), c.text);
      EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{session.copy});
    }
    if (session.platform == sys::Platform::macos) {
      EXPECT_NE(
          read_file(home.tmp("locale")).find("LANG=en_US.UTF-8 LC_CTYPE=en_US.UTF-8 LC_ALL=-"),
          std::string::npos)
          << read_file(home.tmp("locale"));
    }
  }
}

// xclip leaves a child serving the selection with the streams it was given: the run, and the
// caller reading its output as `$(vantrel --copy …)` does, end all the same.
TEST(Clipboard, CopyEndsWhileTheProgramLeavesAChildServing) {
  const ClipboardHome home(sys::Platform::other, {"xclip"});
  const RunResult r = home.run(kVantrel, {"--copy", "--print-only", kMyDriveUrl},
                               {{"DISPLAY", ":0"},
                                {"VANTREL_FAKE_XCLIP_LINGER", home.tmp("release")},
                                {"VANTREL_FAKE_XCLIP_DONE", home.tmp("done")}});
  const bool still_serving = !std::filesystem::exists(home.tmp("done"));
  build_tree(home.tmp(""), {"release"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, home.my_drive() + "\n");
  EXPECT_TRUE(still_serving) << "the output ended only when xclip's child let it go";
  // The child ends once released; wait for it, so that it leaves nothing behind.
  for (int i = 0; i < 500 && !std::filesystem::exists(home.tmp("done")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A caller that gave vantrel a descriptor beyond 2 (`out=$(vantrel --copy … 5>&1)`) reads
// it to its end once vantrel has ended, though xclip's child stays to serve the selection.
TEST(Clipboard, CopyLeavesNoDescriptorOfTheCallerToTheProgram) {
  const ClipboardHome home(sys::Platform::other, {"xclip"});
  const std::map<std::string, std::string> env =
      home.environment({{"DISPLAY", ":0"},
                        {"VANTREL_FAKE_XCLIP_LINGER", home.tmp("release")},
                        {"VANTREL_FAKE_XCLIP_DONE", home.tmp("done")}});
  std::vector<std::string> env_storage;
  for (const auto& [name, value] : env) env_storage.push_back(name + "=" + value);
  std::vector<char*> c_env;
  for (std::string& entry : env_storage) c_env.push_back(entry.data());
  c_env.push_back(nullptr);
  std::vector<std::string> argv = {kVantrel, "--copy", "--print-only", kMyDriveUrl};
  std::vector<char*> c_argv;
  for (std::string& arg : argv) c_argv.push_back(arg.data());
  c_argv.push_back(nullptr);

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 5);
  pid_t pid = -1;
  const int started =
      posix_spawn(&pid, kVantrel.c_str(), &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  ASSERT_EQ(started, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The end of the caller's read: at once, or only when the child lets go (a few seconds,
  // which the test does not wait for).
  pollfd pfd{fds[0], POLLIN, 0};
  const bool ended = ::poll(&pfd, 1, 3000) == 1 && ::read(fds[0], &status, 1) == 0;
  EXPECT_TRUE(ended) << "xclip's child holds the caller's descriptor";
  EXPECT_FALSE(std::filesystem::exists(home.tmp("done"))) << "the child was still serving";
  ::close(fds[0]);
  build_tree(home.tmp(""), {"release"});
  for (int i = 0; i < 500 && !std::filesystem::exists(home.tmp("done")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(Clipboard, WithoutAWayTheResultIsPrintedAndTheRunFails) {
  const std::string prefix = "vantrel: クリップボードにコピーできませんでした: ";
  struct Case {
    const char* label;
    const std::string& binary;
    sys::Platform platform;
    std::map<std::string, std::string> env;
    std::vector<std::string> tools;
    std::string err;
  };
  const Case kCases[] = {
      {"X without a program",
       kVantrel,
       sys::Platform::other,
       {{"DISPLAY", ":0"}},
       {"wl-copy"},
       prefix + "xclip, xsel が見つかりません。Wayland では wl-clipboard、X では xclip か xsel を"
                "インストールしてください。\n"},
      {"Wayland without a program",
       kVantrel,
       sys::Platform::other,
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       {"xclip", "xsel"},
       prefix + "wl-copy が見つかりません。Wayland では wl-clipboard、X では xclip か xsel を"
                "インストールしてください。\n"},
      {"no display",
       kVantrel,
       sys::Platform::other,
       {},
       kAllTools,
       prefix + "画面のセッション（Wayland または X）がないため、クリップボードを使えません。\n"},
      {"the program fails",
       kVantrel,
       sys::Platform::other,
       {{"DISPLAY", ":0"}, {"VANTREL_FAKE_XCLIP_STATUS", "1"}},
       {"xclip"},
       prefix + "xclip が終了コード 1 で終わりました\n"},
      {"macOS without pbcopy",
       kVantrelSimMacos,
       sys::Platform::macos,
       {},
       {},
       prefix + "pbcopy が見つかりません。\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const ClipboardHome home(c.platform, c.tools);
    const RunResult r = home.run(c.binary, {"--print-only", "--copy", kMyDriveUrl}, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, home.my_drive() + "\n");
    EXPECT_EQ(r.err, c.err);
    const RunResult web = home.run(c.binary, {"--copy", "--web", home.my_drive()}, c.env);
    EXPECT_EQ(web.status, 1);
    EXPECT_EQ(web.out, kMyDriveUrl + "\n");
    EXPECT_EQ(web.err, c.err);
  }
}

TEST(Clipboard, PasteTakesTheFirstDriveAddressOfTheText) {
  const std::string no_address =
      "[S12] クリップボードに Drive の URL がありません。Drive または Docs の URL をコピーしてから"
      "実行してください。\n";
  struct Case {
    std::string clipboard;
    int status;
    bool printed;     // the path of My Drive on standard output
    std::string err;  // its start
  };
  const Case kCases[] = {
      {kMyDriveUrl, 0, true, ""},
      {"資料はこちら " + kMyDriveUrl + "。よろしく", 0, true, ""},
      {"see <https://example.com/drive/my-drive> or (" + kMyDriveUrl + "), thanks.\n", 0, true, ""},
      {"[link](vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive)", 0, true, ""},
      // The first Drive address counts, even when a later one would open.
      {"https://drive.google.com/drive/folders/1Missing " + kMyDriveUrl, 1, false, "[S4] "},
      // But a host that only looks like Drive's, or user information before another host,
      // gives way to a genuine address; so does a Drive address that names nothing.
      {"https://drive.google.com.evil.example/drive/folders/1Evil " + kMyDriveUrl, 0, true, ""},
      {"https://drive.google.com@evil.example/drive/folders/1Evil\n" + kMyDriveUrl, 0, true, ""},
      {"https://drive.google.com/drive/home " + kMyDriveUrl, 0, true, ""},
      {"https://drive.google.com/drive/home", 1, false, "[S1] "},
      {"https://docs.google.com/document/u/1/d/1Missing/edit", 1, false, "[S4] "},
      {"https://example.com/ only", 1, false, no_address},
      {"", 1, false, no_address},
  };
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.label);
    const ClipboardHome home(session.platform, session.tools);
    const std::string key = fake_key(session.paste.front());
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.clipboard);
      std::filesystem::remove(home.log());
      std::map<std::string, std::string> env = session.env;
      env[key + "_STDOUT"] = c.clipboard;
      env[key + "_LOCALE"] = home.tmp("locale");
      const RunResult r = home.run(session.binary, {"--paste", "--print-only", "--no-notify"}, env);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, c.printed ? home.my_drive() + "\n" : "");
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
      EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{session.paste});
    }
    if (session.platform == sys::Platform::macos) {
      EXPECT_NE(
          read_file(home.tmp("locale")).find("LANG=en_US.UTF-8 LC_CTYPE=en_US.UTF-8 LC_ALL=-"),
          std::string::npos);
    }
  }
  // Without a way to read it, the run says why.
  const ClipboardHome bare(sys::Platform::other, {});
  const RunResult r = bare.run(kVantrel, {"--paste", "--print-only"}, {{"DISPLAY", ":0"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "[S12] クリップボードを読めませんでした: xclip, xsel が見つかりません。Wayland では "
            "wl-clipboard、X では xclip か xsel をインストールしてください。\n");
}

// A clipboard text longer than the read's limit (1 MiB, through xclip): an address that the
// cut runs through, or one past it, is never used, and the S12 line says the text was cut; one
// before the cut is taken, and a text of exactly the limit is whole.
TEST(Clipboard, PasteSaysWhenTheTextWasCut) {
  const size_t limit = 1 << 20;
  const std::string cut =
      "[S12] クリップボードのテキストが長すぎるため、先頭の 1 MiB だけを読みましたが、そこに "
      "Drive の URL はありませんでした。Drive または Docs の URL だけをコピーしてから実行して"
      "ください。\n";
  const auto filler = [](size_t size) {
    std::string text;
    while (text.size() < size) text += "x ";
    text.resize(size);
    return text;
  };
  struct Case {
    const char* label;
    std::string clipboard;
    int status;
    std::string err;
  };
  const Case kCases[] = {
      {"across the cut", filler(limit - 10) + kMyDriveUrl, 1, cut},
      {"past the cut", filler(limit + 10) + " " + kMyDriveUrl, 1, cut},
      {"before the cut", kMyDriveUrl + " " + filler(limit + 10), 0, ""},
      {"exactly the limit", filler(limit - kMyDriveUrl.size() - 1) + " " + kMyDriveUrl, 0, ""},
  };
  const ClipboardHome home(sys::Platform::other, {"xclip"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    {
      std::ofstream answers(home.tmp("answers"), std::ios::binary | std::ios::trunc);
      answers << "-out\t0\t" << c.clipboard << "\t\n";
    }
    const RunResult r =
        home.run(kVantrel, {"--paste", "--print-only"},
                 {{"DISPLAY", ":0"}, {"VANTREL_FAKE_XCLIP_ANSWERS", home.tmp("answers")}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.status == 0 ? home.my_drive() + "\n" : "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A reading program's status 1 is an empty clipboard only in the words it uses for one;
// anything else is a failure to read the clipboard, told apart from a clipboard without an
// address, with the program's own first line.
TEST(Clipboard, PasteTellsAnEmptyClipboardFromAnUnreadableOne) {
  const std::string no_address =
      "[S12] クリップボードに Drive の URL がありません。Drive または Docs の URL をコピーしてから"
      "実行してください。\n";
  const std::string unreadable = "[S12] クリップボードを読めませんでした: ";
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += "エ";  // 300 bytes, 3 to a character
  std::string shown;
  for (int i = 0; i < 66; ++i) shown += "エ";  // the characters within the first 200 bytes
  struct Case {
    const char* label;
    const char* program;
    int status;
    std::string err;       // its error output
    std::string expected;  // vantrel's
  };
  const Case kCases[] = {
      {"xclip, nobody owns it", "xclip", 1, "Error: target STRING not available\n", no_address},
      {"xclip, no text in it", "xclip", 1, "Error: target UTF8_STRING not available\n", no_address},
      {"wl-paste, nothing copied", "wl-paste", 1, "Nothing is copied\n", no_address},
      {"wl-paste before 2.2", "wl-paste", 1, "No selection\n", no_address},
      {"wl-paste, no text in it", "wl-paste", 1,
       "Clipboard content is not available as requested type \"text/plain\"\n", no_address},
      {"xclip, no display", "xclip", 1, "Error: Can't open display: :0\n",
       unreadable + "xclip が終了コード 1 で終わりました（Error: Can't open display: :0）\n"},
      {"wl-paste, no compositor", "wl-paste", 1,
       "\n  Failed to connect to a Wayland server: No such file or directory\nmore\n",
       unreadable + "wl-paste が終了コード 1 で終わりました（Failed to connect to a Wayland "
                    "server: No such file or directory）\n"},
      {"xsel, no words", "xsel", 1, "", unreadable + "xsel が終了コード 1 で終わりました\n"},
      {"the words of an empty one, another status", "xclip", 2,
       "Error: target STRING not available\n",
       unreadable + "xclip が終了コード 2 で終わりました（Error: target STRING not available）\n"},
      {"a long line, cut between characters", "xsel", 1, long_line + "\n",
       unreadable + "xsel が終了コード 1 で終わりました（" + shown + "…）\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const bool wayland = std::string(c.program) == "wl-paste";
    const ClipboardHome home(sys::Platform::other,
                             wayland ? std::vector<std::string>{"wl-copy", "wl-paste"}
                                     : std::vector<std::string>{c.program});
    // Its answer to whatever it is asked: the needle "-" occurs in every reading's arguments.
    std::string answer = "-\t" + std::to_string(c.status) + "\t\t";
    for (const char ch : c.err) answer += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    write_file(home.tmp("answers"), answer + "\n");
    const RunResult r =
        home.run(kVantrel, {"--paste", "--print-only", "--no-notify"},
                 {{wayland ? "WAYLAND_DISPLAY" : "DISPLAY", wayland ? "wayland-0" : ":0"},
                  {fake_key(c.program) + "_ANSWERS", home.tmp("answers")}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.expected);
  }
  // A program that cannot be started at all.
  const ClipboardHome home(sys::Platform::other, {});
  write_file(home.tmp("bin/xclip"), "#!/no/such/interpreter\n");
  std::filesystem::permissions(home.tmp("bin/xclip"), std::filesystem::perms::owner_all);
  const RunResult r = home.run(kVantrel, {"--paste", "--print-only"}, {{"DISPLAY", ":0"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, unreadable + "xclip を起動できませんでした: No such file or directory\n");
}

// A virtual X display of its own for one test, ended with it.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int number = 90 + ::getpid() % 100; number < 300 && pid_ < 0; number += 7) {
      if (sys::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
      name_ = ":" + std::to_string(number);
      std::vector<std::string> argv = {"Xvfb",    name_, "-nolisten", "tcp",
                                       "-screen", "0",   "640x480x24"};
      std::vector<char*> c_argv;
      for (std::string& arg : argv) c_argv.push_back(arg.data());
      c_argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      sigset_t all;
      sigfillset(&all);
      posix_spawnattr_setsigdefault(&attr, &all);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
      pid_t pid = -1;
      if (posix_spawnp(&pid, "Xvfb", &actions, &attr, c_argv.data(), environ) == 0) pid_ = pid;
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attr);
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      for (int i = 0; i < 500 && pid_ > 0 && !sys::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ready_ = pid_ > 0 && sys::exists(socket);
    }
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
};

// The real xclip and xsel on a virtual display: the text that comes back is the path, Japanese
// names byte for byte, and a run whose output is read to its end (as `$(vantrel --copy …)`
// reads it) ends although xclip stays to serve the selection.
TEST(Clipboard, RealXProgramsRoundTrip) {
  for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xclip", "/usr/bin/xsel"}) {
    if (!sys::exists(program)) GTEST_SKIP() << program << " is missing (scripts/install-deps test)";
  }
  const VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  struct Case {
    const char* program;
    std::vector<std::string> read;  // its arguments that print the clipboard
  };
  const Case kCases[] = {{"xclip", {"-o", "-selection", "clipboard"}},
                         {"xsel", {"--clipboard", "--output"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const ClipboardHome home(sys::Platform::other, {});
    make_symlink(std::string("/usr/bin/") + c.program, home.tmp("bin/") + c.program);
    const std::map<std::string, std::string> env = {{"DISPLAY", display.name()}};
    const RunResult copy = home.run(kVantrel, {"--copy", "--print-only", kMyDriveUrl}, env);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, home.my_drive() + "\n");
    RunOptions options;
    options.env = {{"DISPLAY", display.name()}, {"PATH", "/usr/bin:/bin"}};
    // xsel's serving child takes the selection a moment after xsel itself has ended: read
    // until the text is there, for a few seconds at most.
    const auto clipboard_becomes = [&](const std::string& text) {
      std::string last;
      for (int i = 0; i < 300 && last != text; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        last = run_binary(std::string("/usr/bin/") + c.program, c.read, options).out;
      }
      return last;
    };
    EXPECT_EQ(clipboard_becomes(home.my_drive()), home.my_drive());
    // A chat line on the clipboard, started as the tool starts its program (run_binary would
    // end xsel's serving child with its group), then --paste.
    const std::string line = "資料はこちら " + kMyDriveUrl + "。";
    EXPECT_EQ(sys::run_feeding({"/usr/bin/xsel", "--clipboard", "--input"}, line,
                               {"DISPLAY=" + display.name()}, std::chrono::seconds(5))
                  .status,
              0);
    ASSERT_EQ(clipboard_becomes(line), line);
    const RunResult paste = home.run(kVantrel, {"--paste", "--print-only"}, env);
    EXPECT_EQ(paste.status, 0) << paste.err;
    EXPECT_EQ(paste.out, home.my_drive() + "\n");
  }
}

// The real programs on a display whose clipboard nobody has filled, and on one that is gone:
// an empty clipboard is one without an address, a display that is gone one that cannot be
// read, with the program's own words.
TEST(Clipboard, RealXProgramsTellAnEmptyClipboardFromAGoneDisplay) {
  for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xclip", "/usr/bin/xsel"}) {
    if (!sys::exists(program)) GTEST_SKIP() << program << " is missing (scripts/install-deps test)";
  }
  const VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  struct Case {
    const char* program;
    std::string gone;  // its words for a display that is not there
  };
  const Case kCases[] = {
      {"xclip", "xclip が終了コード 1 で終わりました（Error: Can't open display: "},
      {"xsel", "xsel が終了コード 1 で終わりました（xsel: Can't open display: "}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const ClipboardHome home(sys::Platform::other, {});
    make_symlink(std::string("/usr/bin/") + c.program, home.tmp("bin/") + c.program);
    const RunResult empty =
        home.run(kVantrel, {"--paste", "--print-only"}, {{"DISPLAY", display.name()}});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(empty.err.starts_with("[S12] クリップボードに Drive の URL がありません。"))
        << empty.err;
    // A display number beside ours that nobody serves.
    const RunResult gone =
        home.run(kVantrel, {"--paste", "--print-only"}, {{"DISPLAY", display.name() + "9"}});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.err.starts_with("[S12] クリップボードを読めませんでした: " + c.gone))
        << gone.err;
  }
}

// The xclip processes started for `display` that are still there (a zombie, whose
// environment is gone, is not).
int xclips_on(const std::string& display) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command = read_file(entry.path() / "cmdline");
    const std::string environment = '\0' + read_file(entry.path() / "environ");
    if (command.starts_with("xclip") &&
        environment.find(std::string("\0DISPLAY=") + display + '\0') != std::string::npos) {
      ++count;
    }
  }
  return count;
}

// An X server that does not answer: the copy fails after the time limit, and the xclip that
// waits for the server is ended with it, so that once the server goes on nothing puts the
// text (or the part of it that xclip had taken) on the clipboard, which keeps what it held.
TEST(Clipboard, StalledDisplayGetsNoPartOfTheText) {
  for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xclip", "/usr/bin/xsel"}) {
    if (!sys::exists(program)) GTEST_SKIP() << program << " is missing (scripts/install-deps test)";
  }
  if (!sys::exists("/proc/self/environ")) GTEST_SKIP() << "finds the programs left in /proc";
  const VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  const ClipboardHome home(sys::Platform::other, {});
  make_symlink("/usr/bin/xclip", home.tmp("bin/xclip"));
  const std::string before = "前からの内容";
  ASSERT_EQ(sys::run_feeding({"/usr/bin/xsel", "--clipboard", "--input"}, before,
                             {"DISPLAY=" + display.name()}, std::chrono::seconds(5))
                .status,
            0);
  RunOptions read;
  read.env = {{"DISPLAY", display.name()}, {"PATH", "/usr/bin:/bin"}};
  const auto clipboard = [&] {
    return run_binary("/usr/bin/xsel", {"--clipboard", "--output"}, read).out;
  };
  for (int i = 0; i < 300 && clipboard() != before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(clipboard(), before);

  struct Stopped {
    pid_t pid;
    ~Stopped() { ::kill(pid, SIGCONT); }
  };
  std::optional<Stopped> stopped(Stopped{display.pid()});
  ASSERT_EQ(::kill(display.pid(), SIGSTOP), 0);
  const RunResult r =
      home.run(kVantrel, {"--copy", "--print-only", kMyDriveUrl}, {{"DISPLAY", display.name()}});
  const int left = xclips_on(display.name());
  stopped.reset();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, home.my_drive() + "\n");
  EXPECT_EQ(r.err,
            "vantrel: クリップボードにコピーできませんでした: xclip が 5 秒以内に終わりませんでし"
            "た。クリップボードには何もコピーしていません。\n");
  EXPECT_EQ(left, 0) << "xclip still waits to put the text on the clipboard";
  EXPECT_EQ(clipboard(), before);
}

}  // namespace
}  // namespace vantrel::testing

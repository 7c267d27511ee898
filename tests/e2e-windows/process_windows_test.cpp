// The Windows process layer against real CreateProcessW, the C runtime's command-line
// splitting and cmd.exe: argument vectors survive the round trip, PATH and PATHEXT find
// programs named without ".exe", programs start in the folder they are given, and captured
// runs end within their time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

#include "support/testing.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"

namespace vantrel::testing {
namespace {

// Sets variables of this process for one test and puts the old values back.
class ScopedEnv {
 public:
  void set(const std::string& name, const std::string& value) {
    saved_.emplace_back(name, sys::get_env(name));
    sys::set_env(name, value);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      sys::set_env(it->first, it->second.value_or(""));
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class WindowsProcess : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string log = tmp / "fake.log";
  ScopedEnv env;
  void SetUp() override {
    env.set("PATH", fake_path());
    env.set("VANTREL_FAKE_LOG", log);
  }
};

TEST_F(WindowsProcess, ArgumentVectorsSurviveTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"plain", {"a", "b"}},
      {"empty", {"", "x", ""}},
      {"blanks and tabs", {"G:\\My Drive", "a\tb", " lead", "trail "}},
      {"quotes", {"say \"hi\"", "\"", "a\"b"}},
      {"backslashes", {"C:\\dir\\", "C:\\dir with blank\\", "\\\\server\\share\\", "a\\\\\"b"}},
      {"cmd characters", {"a&b", "x^y", "%PATH%", "a;b", "(1)", "<in>", "|pipe|"}},
      {"japanese", {"マイドライブ\\共有ドライブ", "データ \"引用\" \\"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    remove_all(log);
    std::vector<std::string> argv{"wt"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(sys::run(argv), 0);
    const std::vector<FakeCall> calls = read_fake_log(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], argv);
  }
}

TEST_F(WindowsProcess, FindsProgramsThroughPathAndPathext) {
  const std::string explorer = sys::join(kFakeDir, "explorer.exe");
  EXPECT_EQ(sys::find_executable("explorer"), explorer);
  EXPECT_EQ(sys::find_executable("explorer.exe"), explorer);
  EXPECT_EQ(sys::find_executable(explorer), explorer);
  EXPECT_EQ(sys::find_executable("no-such-program"), std::nullopt);

  // Without ".EXE" among the declared extensions, the name alone no longer finds it.
  env.set("PATHEXT", ".COM;.BAT");
  EXPECT_EQ(sys::find_executable("explorer"), std::nullopt);
  EXPECT_EQ(sys::find_executable("explorer.exe"), explorer);
}

TEST_F(WindowsProcess, RunReportsExitStatusAndFailsToStartMissingPrograms) {
  env.set("VANTREL_FAKE_WT_STATUS", "7");
  EXPECT_EQ(sys::run({"wt"}), 7);
  EXPECT_THROW(sys::run({"no-such-program-anywhere"}), std::system_error);
}

TEST_F(WindowsProcess, CaptureGetsOutputAndStatus) {
  env.set("VANTREL_FAKE_WT_STDOUT", "com.google.drivefs 日本");
  env.set("VANTREL_FAKE_WT_STATUS", "3");
  const sys::CaptureResult r = sys::run_capture({"wt", "x"}, {});
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "com.google.drivefs 日本");
}

TEST_F(WindowsProcess, CaptureStopsAtTheTimeLimit) {
  env.set("VANTREL_FAKE_WT_SLEEP", "20000");
  sys::CaptureOptions options;
  options.time_limit = std::chrono::milliseconds(300);
  const sys::CaptureResult r = sys::run_capture({"wt"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, -1);
}

TEST_F(WindowsProcess, RunStartsInTheWorkingFolder) {
  // The folder is handed over as it is, never as text: names cmd would expand or split.
  const std::string cwd_log = tmp / "cwd.log";
  env.set("VANTREL_FAKE_CWD_LOG", cwd_log);
  const std::string names[] = {"My Drive", "%OS%", "a%PATH%b & c", "x^y;(1)", "マイドライブ"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string folder = tmp / name;
    make_dirs(folder);
    for (bool new_console : {false, true}) {
      remove_all(cwd_log);
      sys::RunOptions options;
      options.working_directory = folder;
      options.new_console = new_console;
      EXPECT_EQ(sys::run({"explorer"}, options), 0);
      EXPECT_EQ(read_fake_cwd_log(cwd_log), std::vector<std::string>{folder});
    }
  }
  sys::RunOptions missing;
  missing.working_directory = tmp / "missing";
  EXPECT_THROW(sys::run({"explorer"}, missing), std::system_error);
}

}  // namespace
}  // namespace vantrel::testing

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "support/testing.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"

namespace vantrel::sys {
namespace {

using Seconds = std::chrono::duration<double>;

using testing::ScopedEnv;
using testing::TempDir;

// True once `pid` has ended: gone, or a zombie waiting for its new parent (which /proc shows;
// where there is no /proc, as on macOS, the new parent reaps it at once).
bool _ended(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() &&
         (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// Waits a generous while for `pid` to end; a kill is delivered asynchronously.
bool _ends_soon(int pid) {
  for (int i = 0; i < 400; ++i) {
    if (_ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class RunCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process layer does not depend on the platform constant: one build covers it.
    if (kSimulated) GTEST_SKIP() << "same code as the native build";
    env_.set("PATH", testing::fake_path());
    env_.unset("VANTREL_FAKE_LOG");
    env_.set("VANTREL_FAKE_XATTR_MAP", tmp_ / "map");
    env_.set("VANTREL_FAKE_XATTR_CHILD_PIDS", pids_);
    testing::write_file(tmp_ / "map", tmp_ / "item\tID1\n");
  }

  TempDir tmp_;
  ScopedEnv env_;
  const std::string pids_ = tmp_ / "pids";
};

TEST_F(RunCaptureTest, EndsEveryRunAndLeavesNoProcess) {
  struct Case {
    const char* mode;
    std::optional<Seconds> time_limit;
    size_t max_output;
    int status;
    bool timed_out;
    std::string out;  // "*" for any
    bool truncated;
  };
  const Case kCases[] = {
      {"", Seconds(0.5), 1 << 20, 0, false, "ID1\n", false},
      {"fail", Seconds(0.5), 1 << 20, 1, false, "", false},
      {"sleep", Seconds(0.2), 1 << 20, -1, true, "", false},
      // The child ends at once, but its own child holds the output open.
      {"fork", Seconds(0.2), 1 << 20, -1, true, "", false},
      {"flood", std::nullopt, 1000, 0, false, std::string(1000, 'x'), true},
      {"garbage", Seconds(0.5), 1 << 20, 0, false, "\xff\xfe\x80id\xc0\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    env_.set("VANTREL_FAKE_XATTR_MODE", c.mode);
    testing::write_file(pids_);
    const CaptureResult result = run_capture(
        {"xattr", "-p", "name", tmp_ / "item"},
        {.discard_stderr = true, .time_limit = c.time_limit, .max_output = c.max_output});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.timed_out, c.timed_out);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.truncated, c.truncated);
    // The child was reaped: this process has none left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::ifstream pids(pids_);
    for (int pid; pids >> pid;)
      EXPECT_TRUE(_ends_soon(pid)) << "process " << pid << " outlived the run";
  }
}

TEST_F(RunCaptureTest, CapturesErrorOutputApartWhenAsked) {
  // The fake osascript answers with both outputs; a large error output must not stall a child
  // whose standard output is read.
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    int status;
    size_t max_output;
  };
  const Case kCases[] = {
      {"both outputs", "https://drive.google.com/\n", "execution error: (-1743)\n", 1, 1 << 20},
      {"error output beyond a pipe's buffer", "done\n", std::string(300000, 'e'), 0, 1 << 20},
      {"error output beyond the limit", "", std::string(5000, 'e'), 0, 1000},
  };
  env_.set("VANTREL_FAKE_OSASCRIPT_ANSWERS", tmp_ / "answers");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto escaped = [](std::string text) {
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "\\n");
      }
      return text;
    };
    testing::write_file(tmp_ / "answers", "script\t" + std::to_string(c.status) + "\t" +
                                              escaped(c.out) + "\t" + escaped(c.err) + "\n");
    const CaptureResult result = run_capture(
        {"osascript", "-e", "script"},
        {.capture_stderr = true, .time_limit = Seconds(15), .max_output = c.max_output});
    EXPECT_EQ(result.status, c.status);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err.substr(0, c.max_output));
  }
}

TEST_F(RunCaptureTest, ProgramThatCannotStartThrows) {
  const std::string not_executable = tmp_ / "plain";
  testing::write_file(not_executable, "#!/bin/sh\n");
  ::chmod(not_executable.c_str(), 0644);
  for (const std::string& program :
       {tmp_ / "missing", not_executable, std::string("no-such-tool")}) {
    SCOPED_TRACE(program);
    EXPECT_THROW(run_capture({program}, {.time_limit = Seconds(0.5)}), std::system_error);
  }
}

TEST_F(RunCaptureTest, FindExecutableSkipsWhatCannotRun) {
  const std::string first = tmp_ / "first";
  const std::string second = tmp_ / "second";
  testing::write_file(first + "/tool", "#!/bin/sh\n");
  ::chmod((first + "/tool").c_str(), 0644);
  testing::make_dirs(first + "/dir-tool");
  testing::write_file(second + "/tool", "#!/bin/sh\n");
  ::chmod((second + "/tool").c_str(), 0755);
  testing::make_dirs(second + "/dir-tool");

  env_.set("PATH", first + ":" + second);
  EXPECT_EQ(find_executable("tool"), second + "/tool");
  EXPECT_EQ(find_executable("dir-tool"), std::nullopt);
  EXPECT_EQ(find_executable("absent"), std::nullopt);
  EXPECT_EQ(find_executable(second + "/tool"), second + "/tool");
  EXPECT_EQ(find_executable(first + "/tool"), std::nullopt);
}

TEST_F(RunCaptureTest, RunStartsInTheWorkingFolder) {
  const std::string log = tmp_ / "cwd.log";
  env_.set("VANTREL_FAKE_CWD_LOG", log);
  const std::string folder = tmp_ / "a%PATH%b & c; (マイドライブ)";
  testing::make_dirs(folder);
  struct Case {
    std::optional<std::string> working_directory;
    std::string cwd;  // where the program must start
  };
  const Case kCases[] = {{folder, folder},
                         {std::nullopt, std::filesystem::current_path().string()}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cwd);
    std::filesystem::remove(log);
    EXPECT_EQ(run({"xdg-open"}, {.working_directory = c.working_directory}), 0);
    EXPECT_EQ(testing::read_fake_cwd_log(log), std::vector<std::string>{c.cwd});
  }
  EXPECT_THROW(run({"xdg-open"}, {.working_directory = tmp_ / "missing"}), std::system_error);
}

// The "SigIgn:" mask in a /proc status text.
unsigned long long ignored_mask(const std::string& status_text) {
  const size_t at = status_text.find("SigIgn:");
  if (at == std::string::npos) return ~0ULL;
  return std::strtoull(status_text.c_str() + at + 7, nullptr, 16);
}

TEST(Process, ChildrenDoNotInheritTheIgnoredBrokenPipeSignal) {
  if (kSimulated) GTEST_SKIP() << "the same code as the native build";
  if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "reads masks from /proc";
  prepare_output();  // what main does: a broken pipe of our own is no signal
  const unsigned long long pipe_bit = 1ULL << (SIGPIPE - 1);

  const CaptureResult captured = run_capture({"cat", "/proc/self/status"}, {});
  EXPECT_EQ(captured.status, 0);
  EXPECT_EQ(ignored_mask(captured.out) & pipe_bit, 0u) << captured.out;

  testing::TempDir tmp;
  const std::string file = tmp / "status";
  EXPECT_EQ(run({"/bin/sh", "-c", "cat /proc/$$/status > '" + file + "'"}), 0);
  EXPECT_EQ(ignored_mask(testing::read_file(file)) & pipe_bit, 0u);
  ::signal(SIGPIPE, SIG_DFL);
}

TEST(Process, CaptureReportsStatusOutputAndTheTimeLimit) {
  if (kSimulated) GTEST_SKIP() << "the same code as the native build";
  const CaptureResult ok = run_capture({"/bin/sh", "-c", "printf 'a\\nb'; exit 3"}, {});
  EXPECT_EQ(ok.status, 3);
  EXPECT_FALSE(ok.timed_out);
  EXPECT_EQ(ok.out, "a\nb");

  CaptureOptions limited;
  limited.time_limit = std::chrono::milliseconds(300);
  limited.max_output = 4;
  const CaptureResult slow = run_capture({"/bin/sh", "-c", "echo 123456; sleep 5"}, limited);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(slow.status, -1);
  EXPECT_EQ(slow.out, "1234");

  EXPECT_THROW(run_capture({"/no/such/program"}, {}), std::system_error);
  EXPECT_THROW(run({"/no/such/program"}), std::system_error);
}

}  // namespace
}  // namespace vantrel::sys

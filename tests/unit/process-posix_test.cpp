#include <fcntl.h>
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
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

// A descriptor this process was given beyond the standard streams (as a caller's `9>&1`
// gives one) reaches no program it starts, whichever way it starts it.
TEST(Process, ChildrenGetNoDescriptorButTheStandardStreams) {
  if (kSimulated) GTEST_SKIP() << "the same code as the native build";
  ASSERT_EQ(::fcntl(9, F_GETFD), -1) << "descriptor 9 is in use already";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::dup2(fds[1], 9), 9);  // open across exec, as a caller's redirection leaves it
  ::close(fds[1]);
  // 7 when descriptor 9 is closed in the child, 0 when it got it.
  const std::vector<std::string> probe = {"/bin/sh", "-c", "exec 2>/dev/null; true >&9 || exit 7"};
  struct Way {
    const char* name;
    std::function<int()> start;  // the child's exit status
  };
  const Way kWays[] = {
      {"run", [&] { return run(probe); }},
      {"run_capture", [&] { return run_capture(probe, {}).status; }},
      {"run_feeding", [&] { return run_feeding(probe, "", {}, Seconds(5)).status; }},
      {"run_detached_within",
       [&] { return run_detached_within(probe, {}, Seconds(5)).value_or(-1); }},
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(way.start(), 7);
  }
  ::close(9);
  ::close(fds[0]);
}

// What a fed program leaves running to serve its input (as xclip leaves a child to serve
// the selection) stays only when the program took the whole input and ended in time.
TEST(Process, FeedingThatFailsPartWayLeavesNothingRunning) {
  if (kSimulated) GTEST_SKIP() << "the same code as the native build";
  struct Case {
    const char* label;
    std::string script;  // leaves `sleep` running, its pid in the file "$1"
    size_t input_size;   // beyond a pipe's buffer, or within it
    Seconds limit;
    int status;
    bool timed_out;
    bool input_cut;
    bool left_running;
  };
  prepare_output();  // what main does: a closed input is no signal but a failed write
  const std::string serve = "sleep 30 & echo $! > \"$1\"";
  const Case kCases[] = {
      {"takes it all and ends", "cat >/dev/null; " + serve, 1 << 18, Seconds(5), 0, false, false,
       true},
      {"takes a part and ends", "head -c 10 >/dev/null; " + serve, 1 << 18, Seconds(5), 0, false,
       true, false},
      // A program stalled before it reads (xclip waiting for a stopped X server).
      {"reads nothing", serve + "; exec sleep 30", 1 << 18, Seconds(0.3), -1, true, true, false},
      {"takes it all but does not end", "cat >/dev/null; " + serve + "; exec sleep 30", 10,
       Seconds(0.3), -1, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    const std::string pid_file = tmp / "pid";
    const FeedResult fed = run_feeding({"/bin/sh", "-c", c.script, "sh", pid_file},
                                       std::string(c.input_size, 'x'), {}, c.limit);
    EXPECT_EQ(fed.status, c.status);
    EXPECT_EQ(fed.timed_out, c.timed_out);
    EXPECT_EQ(fed.input_cut, c.input_cut);
    const int pid = std::atoi(testing::read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    if (c.left_running) {
      EXPECT_FALSE(_ended(pid));
      ::kill(pid, SIGKILL);
    } else {
      EXPECT_TRUE(_ends_soon(pid));
    }
  }
  ::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
}  // namespace vantrel::sys

#include "vantrel/sys/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "support/testing.h"
#include "vantrel/sys/platform.h"

namespace vantrel::sys {
namespace {

using Seconds = std::chrono::duration<double>;

using testing::ScopedEnv;
using testing::TempDir;

// True once `pid` has ended: gone, or a zombie waiting for its new parent.
bool _ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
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

}  // namespace
}  // namespace vantrel::sys

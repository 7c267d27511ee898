#include "vantrel/sys/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/testing.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"

namespace vantrel::sys {
namespace {

// The "SigIgn:" mask in a /proc status text.
unsigned long long ignored_mask(const std::string& status_text) {
  const size_t at = status_text.find("SigIgn:");
  if (at == std::string::npos) return ~0ULL;
  return std::strtoull(status_text.c_str() + at + 7, nullptr, 16);
}

TEST(Process, ChildrenDoNotInheritTheIgnoredBrokenPipeSignal) {
  if (kSimulated) GTEST_SKIP() << "the same code as the native build";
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

// Waiting for a child's end without reaping it where the library polls waitid (the POSIX
// systems but macOS): the watch (a pidfd on Linux) and the polling it falls back on, each on a
// child that ends and one that does not.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "vantrel/sys/child_exit.h"

extern char** environ;

namespace vantrel::sys {
namespace {

pid_t start(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);
  return pid;
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;
using Waiter = std::function<ChildExit(pid_t, Deadline)>;

TEST(ChildExit, EndedOrTimedOutAndNeverReaped) {
  const struct {
    const char* name;
    Waiter wait;
  } kWaiters[] = {
      {"the watch",
       [](pid_t pid, Deadline deadline) { return ChildExitWatch(pid).wait(deadline); }},
      {"waitid polling", wait_by_polling},
  };
  for (const auto& waiter : kWaiters) {
    SCOPED_TRACE(waiter.name);
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(30); };
    for (const Deadline& deadline : {Deadline{}, Deadline{soon()}}) {
      const pid_t ended = start({"/bin/sh", "-c", "exit 3"});
      EXPECT_EQ(waiter.wait(ended, deadline), ChildExit::ended);
      // Still a zombie: its status is there to reap.
      int status = 0;
      ASSERT_EQ(::waitpid(ended, &status, WNOHANG), ended);
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    const pid_t running = start({"/bin/sleep", "30"});
    EXPECT_EQ(waiter.wait(running, std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(50)),
              ChildExit::timed_out);
    EXPECT_EQ(::waitpid(running, nullptr, WNOHANG), 0);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
  }
}

}  // namespace
}  // namespace vantrel::sys

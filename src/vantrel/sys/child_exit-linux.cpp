#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "vantrel/sys/child_exit.h"

namespace vantrel::sys {

// A pidfd becomes readable the moment its process ends, so the wait takes no pause at all.
// Kernels before 5.3 have none: the watch then polls waitid.
ChildExitWatch::ChildExitWatch(pid_t pid)
    : pid_(pid), handle_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

ChildExitWatch::~ChildExitWatch() {
  if (handle_ >= 0) ::close(handle_);
}

ChildExit ChildExitWatch::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  using Clock = std::chrono::steady_clock;
  if (handle_ < 0) return wait_by_polling(pid_, deadline);
  for (;;) {
    int timeout_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout_ms = left.count() <= 0 ? 0 : static_cast<int>(left.count());
    }
    pollfd pfd{handle_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready > 0) return ChildExit::ended;
    if (ready == 0) return ChildExit::timed_out;
    if (errno != EINTR) return wait_by_polling(pid_, deadline);
  }
}

}  // namespace vantrel::sys

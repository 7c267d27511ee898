#include <sched.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "vantrel/sys/child_exit.h"

namespace vantrel::sys {

ChildExit wait_by_polling(pid_t pid, std::optional<std::chrono::steady_clock::time_point> deadline) {
  // The child usually ends within microseconds of closing its output, so the first checks
  // come quickly; then the pauses grow to a millisecond.
  long pause_ns = 0;
  for (;;) {
    siginfo_t info{};
    const int flags = WEXITED | WNOWAIT | (deadline ? WNOHANG : 0);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) != 0) {
      if (errno == EINTR) continue;
      return ChildExit::unknown;
    }
    if (info.si_pid != 0) return ChildExit::ended;
    if (std::chrono::steady_clock::now() >= *deadline) return ChildExit::timed_out;
    if (pause_ns == 0) {
      ::sched_yield();
      pause_ns = 10'000;
      continue;
    }
    const timespec pause{0, pause_ns};
    ::nanosleep(&pause, nullptr);
    pause_ns = std::min(pause_ns * 2, 1'000'000L);
  }
}

}  // namespace vantrel::sys

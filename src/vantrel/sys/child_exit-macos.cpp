// Waiting for a child's end on macOS, without reaping it and without trusting any one signal
// of the end alone.
//
// kqueue's EVFILT_PROC with NOTE_EXIT reports the end and leaves the child unreaped, but the
// kernel only delivers the events that happen after the registration. A child in the middle of
// exiting can still be found when it is registered (no ESRCH) while its exit event has already
// been posted to nobody: that event never arrives, and a wait with no deadline (Chrome's tab)
// would last for ever. Registering right after the child starts makes that window small; it
// cannot close it, since the child may end at once. So the wait never blocks for long: it waits
// on the kqueue in slices that grow from a millisecond to a few tens of them and, before each
// slice, asks the process table whether the child has ended. The table keeps an ended child as
// a zombie (p_stat SZOMB) until its parent reaps it, so that answer never misses an end; the
// event only makes the usual case prompt. No slice reaches past the deadline.
//
// The table is read through sysctl (KERN_PROC_PID), which libSystem exports, rather than
// waitid: macOS's waitid has reported stopped children as ended and hung on zombies.
#include <sys/event.h>
#include <sys/proc.h>
#include <sys/sysctl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "vantrel/sys/child_exit.h"

namespace vantrel::sys {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::nanoseconds kFirstSlice = std::chrono::milliseconds(1);
constexpr std::chrono::nanoseconds kLongestSlice = std::chrono::milliseconds(50);

// What the process table says of our child, asked without waiting and without reaping: no
// value while the child is still running.
std::optional<ChildExit> _table_says(pid_t pid) {
  int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
  struct kinfo_proc info {};
  size_t size = sizeof info;
  if (::sysctl(mib, 4, &info, &size, nullptr, 0) != 0) return ChildExit::unknown;
  // Missing, or no longer ours: it has been reaped already (by the system, had SIGCHLD been
  // left ignored), so it has certainly ended.
  if (size == 0 || info.kp_eproc.e_ppid != ::getpid()) return ChildExit::ended;
  if (info.kp_proc.p_stat == SZOMB) return ChildExit::ended;
  return std::nullopt;
}

timespec _timespec(std::chrono::nanoseconds span) {
  const auto ns = std::max<std::chrono::nanoseconds::rep>(span.count(), 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

ChildExitWatch::ChildExitWatch(pid_t pid) : pid_(pid), handle_(::kqueue()) {
  if (handle_ < 0) return;
  struct kevent change;
  EV_SET(&change, pid, EVFILT_PROC, EV_ADD, NOTE_EXIT, 0, nullptr);
  int rc;
  do {
    rc = ::kevent(handle_, &change, 1, nullptr, 0, nullptr);
  } while (rc != 0 && errno == EINTR);
  // ESRCH: the child has ended already, which the process table tells `wait`. On any failure
  // the wait relies on the table alone.
  if (rc != 0) {
    ::close(handle_);
    handle_ = -1;
  }
}

ChildExitWatch::~ChildExitWatch() {
  if (handle_ >= 0) ::close(handle_);
}

ChildExit ChildExitWatch::wait(std::optional<Clock::time_point> deadline) {
  std::chrono::nanoseconds slice = kFirstSlice;
  for (;;) {
    if (const std::optional<ChildExit> said = _table_says(pid_)) return *said;
    std::chrono::nanoseconds span = slice;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now());
      if (left <= std::chrono::nanoseconds::zero()) return ChildExit::timed_out;
      span = std::min(span, left);
    }
    const timespec timeout = _timespec(span);
    if (handle_ >= 0) {
      struct kevent event;
      const int n = ::kevent(handle_, nullptr, 0, &event, 1, &timeout);
      if (n > 0 && !(event.flags & EV_ERROR) && (event.fflags & NOTE_EXIT)) return ChildExit::ended;
      if (n < 0 && errno != EINTR) {
        // A kqueue that fails once would fail at once every time: sleep the slices instead.
        ::close(handle_);
        handle_ = -1;
      }
    } else {
      ::nanosleep(&timeout, nullptr);
    }
    slice = std::min(slice * 2, kLongestSlice);
  }
}

}  // namespace vantrel::sys

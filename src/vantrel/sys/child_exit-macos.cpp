#include <sys/event.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "vantrel/sys/child_exit.h"

namespace vantrel::sys {

namespace {

struct Kqueue {
  int fd = ::kqueue();  // not inherited by children
  ~Kqueue() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ChildExit wait_child_exit(pid_t pid,
                          std::optional<std::chrono::steady_clock::time_point> deadline) {
  using Clock = std::chrono::steady_clock;
  Kqueue kq;
  if (kq.fd < 0) return ChildExit::unknown;

  // NOTE_EXIT reports the end and leaves the child unreaped. A child that has already ended
  // cannot be watched any more: registering it fails with ESRCH, and since it is our own
  // unreaped child, that means it has ended.
  struct kevent change;
  EV_SET(&change, pid, EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
  while (::kevent(kq.fd, &change, 1, nullptr, 0, nullptr) != 0) {
    if (errno == EINTR) continue;
    return errno == ESRCH ? ChildExit::ended : ChildExit::unknown;
  }

  for (;;) {
    timespec timeout{};
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return ChildExit::timed_out;
      timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
    }
    struct kevent event;
    const int n = ::kevent(kq.fd, nullptr, 0, &event, 1, deadline ? &timeout : nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ChildExit::unknown;
    }
    if (n == 0) continue;  // the deadline check above ends the loop
    if (event.flags & EV_ERROR) return ChildExit::unknown;
    if (event.fflags & NOTE_EXIT) return ChildExit::ended;
  }
}

}  // namespace vantrel::sys

// Waiting for a started child to end without reaping it (POSIX systems only). While the child
// is not reaped its pid still names it and its process group, so the caller can kill the group
// safely afterwards. A pidfd on Linux, waitid on the BSDs (and on Linux before 5.3); kqueue on
// macOS, whose waitid has reported stopped children as ended and hung on zombies in past
// releases.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace vantrel::sys {

enum class ChildExit {
  ended,      ///< the child has ended (it is a zombie now, not reaped)
  timed_out,  ///< the deadline passed first
  unknown,    ///< the system could not tell; the caller kills and reaps as for a time-out
};

/// Watches one child for its end. Made right after the child has started, before anything
/// waits on it: on macOS that is when the watch registers with the kernel.
class ChildExitWatch {
 public:
  explicit ChildExitWatch(pid_t pid);
  ~ChildExitWatch();
  ChildExitWatch(const ChildExitWatch&) = delete;
  ChildExitWatch& operator=(const ChildExitWatch&) = delete;

  /// Waits until the child ends, or until `deadline` (none: as long as it takes). Never
  /// waits past the deadline; without one, returns once the child has ended.
  ChildExit wait(std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  pid_t pid_;
  /// macOS: the kqueue the child is registered with; Linux: the child's pidfd; -1: none.
  [[maybe_unused]] int handle_ = -1;
};

/// Waits for the child `pid` to end by asking waitid without reaping, in growing pauses of up
/// to a millisecond; as `ChildExitWatch::wait`. The way where the system offers no other.
ChildExit wait_by_polling(pid_t pid,
                          std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace vantrel::sys

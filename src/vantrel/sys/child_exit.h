// Waiting for a started child to end without reaping it (POSIX systems only). While the child
// is not reaped its pid still names it and its process group, so the caller can kill the group
// safely afterwards. waitid on Linux and the BSDs; kqueue on macOS, whose waitid has reported
// stopped children as ended and hung on zombies in past releases.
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
  [[maybe_unused]] int kqueue_ = -1;  ///< macOS: the kqueue the child is registered with
};

}  // namespace vantrel::sys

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

/// Waits until the child `pid` ends, or until `deadline` (none: as long as it takes).
ChildExit wait_child_exit(pid_t pid, std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace vantrel::sys

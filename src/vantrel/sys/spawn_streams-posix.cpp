#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "vantrel/sys/spawn_streams.h"

namespace vantrel::sys {

namespace {

// Where the limit of descriptors is huge, those past this many are left as they are.
constexpr long kMaxDescriptors = 1 << 16;

}  // namespace

// No spawn action for it here: every descriptor from 3 on is marked close-on-exec in this
// process instead. It has one thread and starts its programs one at a time, and none of its
// own descriptors is meant for a child except through the file actions (whose dup2 clears
// the mark on the copy).
void keep_standard_streams_only(posix_spawn_file_actions_t&, posix_spawnattr_t&) {
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const long limit = open_max < 0 ? kMaxDescriptors : std::min(open_max, kMaxDescriptors);
  for (int fd = 3; fd < limit; ++fd) {
    const int mark = ::fcntl(fd, F_GETFD);
    if (mark != -1 && (mark & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, mark | FD_CLOEXEC);
  }
}

}  // namespace vantrel::sys

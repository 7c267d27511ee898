#include <fcntl.h>

#include "vantrel/sys/spawn_streams.h"

namespace vantrel::sys {

// Every descriptor the file actions do not name is closed in the child; the standard streams
// this process has open are named as inherited. One that is closed here is not named: it
// would fail the start, and the child simply lacks it, as it would without the flag.
void keep_standard_streams_only(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attr) {
  short flags = 0;
  ::posix_spawnattr_getflags(&attr, &flags);
  ::posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT));
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ::posix_spawn_file_actions_addinherit_np(&actions, fd);
  }
}

}  // namespace vantrel::sys

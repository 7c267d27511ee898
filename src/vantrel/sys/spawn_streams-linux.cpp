#include "vantrel/sys/spawn_streams.h"

namespace vantrel::sys {

// glibc 2.34 and later: the child closes every descriptor from 3 on just before exec.
void keep_standard_streams_only(posix_spawn_file_actions_t& actions, posix_spawnattr_t&) {
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

}  // namespace vantrel::sys

// Keeping a started child to the three standard streams (POSIX systems only): whatever
// descriptors this process was given beyond 0, 1 and 2 stay out of every program it starts.
// A file action on Linux, an attribute flag on macOS, the descriptors marked close-on-exec
// elsewhere.
#pragma once

#include <spawn.h>

namespace vantrel::sys {

/// Adds to `actions` and `attr`, after every other file action, what leaves the child with
/// descriptors 0, 1 and 2 alone: those the actions set, else this process's own.
void keep_standard_streams_only(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attr);

}  // namespace vantrel::sys

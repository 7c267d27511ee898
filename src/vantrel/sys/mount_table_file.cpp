// Alone in its file, so that a test program's own definition can take its place at link time.
#include "vantrel/sys/mount_table.h"

namespace vantrel::sys {

std::string mount_table_file() { return "/proc/self/mountinfo"; }

}  // namespace vantrel::sys

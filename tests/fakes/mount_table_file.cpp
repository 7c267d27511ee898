// The mount table of a fixture: linked into the command ahead of the library's own definition,
// so that this program reads <home>/proc/self/mountinfo instead of the system's table.
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::sys {

std::string mount_table_file() { return join(home_dir(), "proc/self/mountinfo"); }

}  // namespace vantrel::sys

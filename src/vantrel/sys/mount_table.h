// The system's table of mounted file systems, as Linux gives it in /proc/self/mountinfo.
// Knows nothing of what is mounted: only the fields of each line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sys {

/// One mounted file system: one line of the table, its escapes (\040 for a space, \134 for a
/// backslash, any \ followed by three octal digits) decoded.
struct MountEntry {
  std::string root;           ///< the folder of the file system that is mounted ("/" for all)
  std::string mount_point;    ///< where it is mounted
  std::string fstype;         ///< "ext4", "9p", "fuse.rclone", ...
  std::string source;         ///< the device or the name the mounting program gave
  std::string super_options;  ///< the file system's own options, comma-separated as written
};

/// The entries of a table in the text of /proc/self/mountinfo, in its order. A line without
/// the " - " separator or with too few fields is passed over. Never throws (but bad_alloc).
std::vector<MountEntry> parse_mount_table(std::string_view text);

/// This process's mount table, read the first time it is asked for and kept for the run; empty
/// where the system has no such table (macOS, Windows) or it cannot be read.
const std::vector<MountEntry>& mount_table();

/// The entry of `table` mounted deepest above `path` (an absolute path, compared name by name):
/// the file system that holds it. Null when none does.
const MountEntry* holding_mount(const std::vector<MountEntry>& table, std::string_view path);

/// Whether the file system holding `path` in `table` cannot share a file's memory map with
/// other processes: a Windows drive seen from Linux under Windows, across the virtual
/// machine's boundary (`9p`, `drvfs`, or `virtiofs` with a `drvfs` source). False for a path
/// on no listed file system.
bool shares_no_maps(const std::vector<MountEntry>& table, std::string_view path);

/// The same in this process's table, for `path` with its links resolved as far as it exists;
/// asked only under Windows (`is_wsl`), false elsewhere without reading the table.
bool shares_no_maps(std::string_view path);

/// The file the table is read from: /proc/self/mountinfo. A program of the test build links
/// its own definition before the library's, to read a fixture's table instead.
std::string mount_table_file();

}  // namespace vantrel::sys

// Linux under Windows (WSL): whether this is it, and the Windows drive letters that it mounts,
// read from the mount table. Knows nothing of what lies on the drives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sys {

/// Whether this Linux runs under Windows: WSL_DISTRO_NAME is set, or the kernel's release
/// (/proc/sys/kernel/osrelease) names Microsoft. Always false on macOS and Windows. Cheap:
/// nothing is read until asked, and the answer is kept for the run.
bool is_wsl();

/// A Windows drive's root mounted in Linux.
struct WindowsDriveMount {
  char letter = 'C';        ///< the drive's letter, upper case
  std::string mount_point;  ///< the Linux folder it is mounted at ("/mnt/g", or wherever)
};

/// The drive roots that the mount table shows mounted, in its order, one per letter (the first
/// mount of a letter stays): WSL 2's 9p mounts (`aname=drvfs;path=G:\;…` among the options),
/// WSL 1's `drvfs` mounts (source `G:\` or `G:`), and the newer `virtiofs` ones (source
/// `drvfsG` and its forms). Only a whole drive's root counts, never a folder of one. Empty
/// where none is (and on macOS and Windows).
std::vector<WindowsDriveMount> windows_drive_mounts();

/// The Windows form of a Linux path that lies under a mounted drive root
/// ("/mnt/g/My Drive/a" → "G:\My Drive\a", the mount point itself → "G:\"); the deepest mount
/// point wins. No value for a path under none.
std::optional<std::string> windows_path_of(std::string_view linux_path);

/// The Linux form of a Windows path on a mounted drive ("G:\My Drive\a" or "G:/My Drive/a" →
/// "/mnt/g/My Drive/a"); a `\\?\` prefix is dropped. No value for a letter not mounted, a
/// UNC path or a relative one.
std::optional<std::string> linux_path_of(std::string_view windows_path);

/// Where WSL mounts the drives it mounts by itself: the folder holding the mounted drive roots
/// when they share one, else `[automount] root` of /etc/wsl.conf, else "/mnt/". Ends with '/'.
std::string drive_mount_root();

/// The command that mounts the drive `letter` where WSL would, for a message:
/// "sudo mkdir -p /mnt/g && sudo mount -t drvfs G: /mnt/g".
std::string mount_command(char letter);

// ---- The pure parts, on a given table (exposed for tests) ----------------------------------

struct MountEntry;

/// The drive roots among `table`'s entries (`windows_drive_mounts`).
std::vector<WindowsDriveMount> _drive_mounts_in(const std::vector<MountEntry>& table);

/// `windows_path_of` and `linux_path_of` over the given drives.
std::optional<std::string> _windows_path_in(const std::vector<WindowsDriveMount>& drives,
                                            std::string_view linux_path);
std::optional<std::string> _linux_path_in(const std::vector<WindowsDriveMount>& drives,
                                          std::string_view windows_path);

/// `drive_mount_root` over the given drives and `[automount] root`'s value (empty: not set).
std::string _mount_root_of(const std::vector<WindowsDriveMount>& drives, std::string root);

}  // namespace vantrel::sys

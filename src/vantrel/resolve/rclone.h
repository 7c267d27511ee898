// rclone's mounts of Drive remotes. rclone keeps no item id on disk; only its configuration
// names a remote's root folder id or shared drive, so only a mount's top folder is known both
// ways, and `--doctor` names the `rclone lsjson` command that tells the rest.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/linux_clients.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::resolve {

/// Which lookup found a path: an rclone mount's top folder.
inline constexpr std::string_view SOURCE_RCLONE = "rclone";

/// The file-system type of its mounts in the mount table.
inline constexpr std::string_view RCLONE_FSTYPE = "fuse.rclone";

/// A remote of rclone's configuration, as far as the Drive lookups need it.
struct RcloneRemote {
  std::string name;
  std::string type;                           ///< "drive" for Google Drive
  std::optional<std::string> root_folder_id;  ///< the folder it starts at, when not My Drive
  std::optional<std::string> team_drive;      ///< the shared drive it opens
};

/// rclone's configuration: where it was read from, whether it is encrypted (then no remote is
/// read), and its remotes in order.
struct RcloneConfig {
  std::optional<std::string> file;
  bool encrypted = false;
  std::vector<RcloneRemote> remotes;
};

/// The remotes of a configuration's text ("[name]" sections of "key = value" lines); none for
/// an encrypted one.
RcloneConfig parse_rclone_config(std::string_view text);

/// The configuration as rclone finds it: `$RCLONE_CONFIG`, else
/// `$XDG_CONFIG_HOME/rclone/rclone.conf` (`~/.config/...`), else `~/.rclone.conf`.
RcloneConfig read_rclone_config();

/// The client, when `table` shows at least one rclone mount.
std::unique_ptr<LinuxClient> rclone_client(const std::vector<sys::MountEntry>& table);

}  // namespace vantrel::resolve

// google-drive-ocamlfuse: its FUSE mounts, each tied to its label's cache database, which maps
// every item id it has seen to the item's path under the mount. Read-only, both directions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/linux_clients.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::resolve {

/// Which lookup found a path: google-drive-ocamlfuse's cache.
inline constexpr std::string_view SOURCE_OCAMLFUSE = "ocamlfuse";

/// The file-system type of its mounts in the mount table.
inline constexpr std::string_view OCAMLFUSE_FSTYPE = "fuse.google-drive-ocamlfuse";

/// One mount of the client and what belongs to its label.
struct OcamlfuseMount {
  std::string mount_point;
  std::string label;                         ///< "default" unless the source names one
  std::vector<std::string> database_places;  ///< where its cache database may be, in order
  std::optional<std::string> database;       ///< the first of them that is a file
  std::optional<std::string> team_drive_id;  ///< the shared drive the label mounts, if any
  /// Another mount is tied to the same database (mounts made with `-label` show no label in
  /// the table): which one it describes cannot be told, so neither is used.
  bool shared_database = false;
};

/// The client's mounts in `table`, in its order, each with its label's files: the label from a
/// source "gdfuse#<label>" (fstab's form), else "default"; its configuration in the XDG folder
/// (`$XDG_CONFIG_HOME/gdfuse/<label>/config`) or in `~/.gdfuse/<label>/config`, whose
/// `cache_directory` and `team_drive_id` are read; its `cache.db` in the configured folder,
/// the XDG cache folder or `~/.gdfuse/<label>/cache`. Mounts tied to one database are marked.
std::vector<OcamlfuseMount> ocamlfuse_mounts(const std::vector<sys::MountEntry>& table);

/// The client, when `table` shows at least one of its mounts; else none.
std::unique_ptr<LinuxClient> ocamlfuse_client(const std::vector<sys::MountEntry>& table);

}  // namespace vantrel::resolve

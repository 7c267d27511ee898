// GNOME Online Accounts' Google Drive, as gvfs shows it through its FUSE folder
// (/run/user/<uid>/gvfs/google-drive:host=gmail.com,user=<name>/...) and as a GIO address
// (google-drive://<name>@gmail.com/...). Every name below an account's folder is an item id:
// the address of a path is its last name; a path for an id is known only for the roots.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/linux_clients.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::resolve {

/// Which lookup found a path: gvfs's Drive folders.
inline constexpr std::string_view SOURCE_GVFS = "gvfs";

/// The file-system type of gvfs's FUSE folder in the mount table.
inline constexpr std::string_view GVFS_FSTYPE = "fuse.gvfsd-fuse";

/// A path in an account's folder: the folder and the names below it.
struct GvfsDrivePath {
  std::string account_dir;       ///< ".../gvfs/google-drive:host=...,user=..."
  std::vector<std::string> rel;  ///< the names below it
};

/// The account folder and names of `text`, read from the text alone: an absolute path with a
/// name "google-drive:..." inside a folder "gvfs", or a "google-drive://user@host/..." address
/// (its account folder in `$XDG_RUNTIME_DIR/gvfs`, none when that is unset). No value for any
/// other text.
std::optional<GvfsDrivePath> gvfs_drive_path(std::string_view text);

/// The web address of the item `text` names in gvfs's shape (see gvfs_drive_path), from its
/// last id: a folder's page, a file's viewer, or for a Docs file (a link whose target cannot
/// be read), or an item not on disk, the "open?id=" address that Drive sends to the right
/// place. My Drive's folder gives MY_DRIVE_WEB_ADDRESS, a shared drive's its folder page. No
/// value for a text of another shape; throws VantrelError S1 for an account's folder and the
/// folders of what is shared, which are no items.
std::optional<std::string> gvfs_web_address(std::string_view text);

/// The client, when gvfs's FUSE folder in `table` holds at least one Drive account.
std::unique_ptr<LinuxClient> gvfs_client(const std::vector<sys::MountEntry>& table);

}  // namespace vantrel::resolve

// What the Google Drive for desktop client leaves on the machine, as far as we rely on it.
// Everything here is read, never written.
#pragma once

#include <array>
#include <string_view>

namespace vantrel::resolve {

/// The extended attribute holding a file's or folder's item id (macOS), read with `xattr -p`.
inline constexpr std::string_view XATTR_ITEM_ID = "com.google.drivefs.item-id#S";

/// The client's download page, quoted in messages.
inline constexpr std::string_view DRIVE_DOWNLOAD_URL = "https://www.google.com/drive/download/";

/// Top-level folders of a mount root that never hold the user's items.
inline constexpr std::array<std::string_view, 4> SKIP_DIR_NAMES = {"content_cache", ".tmp",
                                                                   ".Trash", "Other computers"};

/// Top-level folders of a mount root that hold one folder per shared drive.
inline constexpr std::array<std::string_view, 2> SHARED_DIR_NAMES = {"Shared drives",
                                                                     "共有ドライブ"};

/// The names a mount root gives its My Drive folder, in the order they are tried.
inline constexpr std::array<std::string_view, 3> MY_DRIVE_NAMES = {"マイドライブ", "My Drive",
                                                                   "Google Drive"};

/// Folder of a mount root holding items reached through Drive shortcuts, one per item id.
inline constexpr std::string_view SHORTCUT_TARGETS_DIR = ".shortcut-targets-by-id";

/// macOS: mount roots live in this folder of the home folder, named "GoogleDrive-<account>".
inline constexpr std::string_view MACOS_CLOUD_STORAGE = "Library/CloudStorage";
inline constexpr std::string_view MACOS_MOUNT_PREFIX = "GoogleDrive-";
/// macOS: the client's link in the home folder to the My Drive folder of one account.
inline constexpr std::string_view MACOS_MY_DRIVE_LINK = "GoogleDrive";

/// The client's metadata databases: one per account folder below this folder.
inline constexpr std::string_view MACOS_DRIVEFS_DIR = "Library/Application Support/Google/DriveFS";
inline constexpr std::string_view WINDOWS_DRIVEFS_DIR = "Google/DriveFS";
inline constexpr std::string_view METADATA_DB_NAME = "metadata_sqlite_db";

/// The three statements run on a metadata database, one bound parameter each.
inline constexpr std::string_view ITEM_QUERY =
    "SELECT stable_id, is_folder, is_tombstone FROM items WHERE id = ?";
inline constexpr std::string_view TITLE_QUERY = "SELECT local_title FROM items WHERE stable_id = ?";
inline constexpr std::string_view PARENT_QUERY =
    "SELECT parent_stable_id FROM stable_parents WHERE item_stable_id = ?";

/// The columns those statements (and the reverse lookup of `--web`) read, by table.
struct MetadataTable {
  std::string_view name;
  std::array<std::string_view, 5> columns;  ///< unused places are empty
};
inline constexpr std::array<MetadataTable, 2> METADATA_TABLES = {{
    {"items", {"id", "stable_id", "is_folder", "is_tombstone", "local_title"}},
    {"stable_parents", {"item_stable_id", "parent_stable_id", "", "", ""}},
}};

/// The characters of an item id as web addresses carry it (letters, digits, "_" and "-"),
/// non-empty; anything else never names an item nor becomes a folder name.
bool is_item_id(std::string_view text);

/// Membership in SKIP_DIR_NAMES / SHARED_DIR_NAMES: exact code points, no normalisation.
bool is_skip_dir_name(std::string_view name);
bool is_shared_dir_name(std::string_view name);

}  // namespace vantrel::resolve

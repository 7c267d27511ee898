// What the Google Drive for desktop client leaves on the machine, as far as we rely on it.
// Everything here is read, never written.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vantrel::resolve {

/// The extended attribute holding a file's or folder's item id (macOS), read with `xattr -p`.
inline constexpr std::string_view XATTR_ITEM_ID = "com.google.drivefs.item-id#S";

/// The client's download page, quoted in messages.
inline constexpr std::string_view DRIVE_DOWNLOAD_URL = "https://www.google.com/drive/download/";

// The client names the virtual folders of a stream root (My Drive, the shared drives, the
// other computers) in the system's language unless an administrator turns that off. The names
// in other languages than English, with where each was read:
//
// clang-format off
// | folder          | name                  | language | read at                                                                   |
// |-----------------|-----------------------|----------|---------------------------------------------------------------------------|
// | My Drive        | マイドライブ          | ja       | https://gsuite.google.jp/learning-center/products/drive/get-started-shared-drive/ |
// | My Drive        | Meu Drive             | pt-BR    | https://developers.google.com/drive/web?hl=pt                             |
// | My Drive        | Mi unidad             | es       | https://gsuite.google.es/learning-center/products/drive/get-started-team-drive/ |
// | My Drive        | Meine Ablage          | de       | https://support.google.com/a/users/answer/9310250?hl=de                   |
// | My Drive        | Il mio Drive          | it       | https://office-skill.site/it/drive-Sharing_a_Folder                       |
// | My Drive        | 내 드라이브           | ko       | https://www.how2note.com/2025/07/what-is-google-shared-drive.html         |
// | My Drive        | 我的云端硬盘          | zh-CN    | https://gsuitems.com/index.php/archives/25/                               |
// | My Drive        | 我的雲端硬碟          | zh-TW    | https://support.google.com/a/users/answer/9310351?hl=zh-HK                |
// | My Drive        | Drive của tôi         | vi       | https://emaildoanhnghiep.adtimin.vn/moi-huong-dan-di-chuyen-du-lieu-tu-my-drive-vao-shared-drive-bo-nho-dung-chung-nhanh-chong-de-dang/ |
// | Shared drives   | 共有ドライブ          | ja       | https://gsuite.google.jp/learning-center/products/drive/get-started-shared-drive/ |
// | Shared drives   | Drives compartilhados | pt-BR    | https://google-support.mirrorblogs.com/a/users/answer/9299714?hl=pt-BR (a copy of support.google.com's page) |
// | Shared drives   | Unidades compartidas  | es       | https://support.google.com/a/users/answer/9299714?hl=es                   |
// | Shared drives   | Drive partagés        | fr       | https://support.google.com/a/users/answer/9299714?hl=fr                   |
// | Shared drives   | Geteilte Ablagen      | de       | https://support.google.com/a/users/answer/9310250?hl=de                   |
// | Shared drives   | Drive condivisi       | it       | https://comeaprire.com/t/come-creare-una-cartella-su-drive-e-condividerla |
// | Shared drives   | 공유 드라이브         | ko       | https://support.google.com/a/users/answer/13015138?hl=ko                  |
// | Shared drives   | 共享云端硬盘          | zh-CN    | https://gsuitems.com/index.php/archives/25/                               |
// | Shared drives   | 共用雲端硬碟          | zh-TW    | https://support.google.com/a/users/answer/9299714?hl=zh-TW                |
// | Shared drives   | ไดรฟ์ที่แชร์            | th       | https://support.google.com/a/users/answer/9310154                         |
// | Shared drives   | Bộ nhớ dùng chung     | vi       | https://emaildoanhnghiep.adtimin.vn/moi-huong-dan-di-chuyen-du-lieu-tu-my-drive-vao-shared-drive-bo-nho-dung-chung-nhanh-chong-de-dang/ |
// | Other computers | その他のパソコン      | ja       | a Japanese system's stream root (no public page names it)                 |
// clang-format on
//
// Each list holds every name as composed (NFC) and, where that differs, as decomposed (NFD),
// the form macOS stores: a name on disk is compared exactly, without normalising it.

/// Top-level folders of a mount root that never hold the user's items.
inline constexpr std::array<std::string_view, 6> SKIP_DIR_NAMES = {
    "content_cache",    ".tmp", ".Trash", "Other computers", "その他のパソコン",
    "その他のパソコン",  // decomposed
};

/// The names of the folder of a mount root holding the user's other computers' backups.
inline constexpr std::array<std::string_view, 3> OTHER_COMPUTERS_NAMES = {
    "Other computers", "その他のパソコン",
    "その他のパソコン",  // decomposed
};

/// Top-level folders of a mount root that hold one folder per shared drive: the first
/// SHARED_DIR_NAMES_PROBED looked for one by one, the others through one listing of the root.
inline constexpr std::array<std::string_view, 16> SHARED_DIR_NAMES = {
    "Shared drives",
    "共有ドライブ",
    "共有ドライブ",  // decomposed
    "Drives compartilhados",
    "Unidades compartidas",
    "Drive partagés",
    "Drive partagés",  // decomposed
    "Geteilte Ablagen",
    "Drive condivisi",
    "공유 드라이브",
    "공유 드라이브",  // decomposed
    "共享云端硬盘",
    "共用雲端硬碟",
    "ไดรฟ์ที่แชร์",
    "Bộ nhớ dùng chung",
    "Bộ nhớ dùng chung",  // decomposed
};

inline constexpr size_t SHARED_DIR_NAMES_PROBED = 3;

/// The names a mount root gives its My Drive folder, in the order they are tried: the first
/// MY_DRIVE_NAMES_PROBED one by one, the others through one listing of the root.
inline constexpr std::array<std::string_view, 14> MY_DRIVE_NAMES = {
    "マイドライブ",
    "マイドライブ",  // decomposed
    "My Drive",
    "Google Drive",
    "Meu Drive",
    "Mi unidad",
    "Meine Ablage",
    "Il mio Drive",
    "내 드라이브",
    "내 드라이브",  // decomposed
    "我的云端硬盘",
    "我的雲端硬碟",
    "Drive của tôi",
    "Drive của tôi",  // decomposed
};
inline constexpr size_t MY_DRIVE_NAMES_PROBED = 4;
/// The name older clients gave the folder; never the target of the macOS link.
inline constexpr std::string_view LEGACY_MY_DRIVE_NAME = "Google Drive";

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
/// The client's record of its roots (mirrored My Drive folders, backed-up folders) for every
/// account, beside the account folders.
inline constexpr std::string_view ROOT_PREFERENCE_DB_NAME = "root_preference_sqlite.db";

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

/// Membership in SKIP_DIR_NAMES / SHARED_DIR_NAMES / MY_DRIVE_NAMES: exact code points, no
/// normalisation (the lists hold both forms).
bool is_skip_dir_name(std::string_view name);
bool is_shared_dir_name(std::string_view name);
bool is_my_drive_name(std::string_view name);
bool is_other_computers_name(std::string_view name);

}  // namespace vantrel::resolve

/*
 * Recognises paths and addresses of GNOME's gvfs Google Drive backend, where every folder and file
 * below an account folder is named by its item id. gvfs_drive_path splits a text into the account
 * folder and the names below it; gvfs_web_address builds a web address from those names alone.
 * gvfs_client collects the account folders of the gvfs mounts in the mount table and wraps them in
 * GvfsClient. GvfsClient finds an id only when it names a shared drive's top or My Drive's folder.
 */
#include "vantrel/resolve/gvfs.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <utility>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/text.h"

namespace vantrel::resolve {

using errors::VantrelError;

namespace {

constexpr std::string_view kClientName = "GNOME の Google ドライブ（gvfs）";
constexpr std::string_view kAccountPrefix = "google-drive:";
constexpr std::string_view kUriScheme = "google-drive://";
constexpr std::string_view kGvfsDir = "gvfs";
constexpr std::string_view kSharedWithMe = "GVfsSharedWithMe";
constexpr std::string_view kSharedDrives = "GVfsSharedDrives";
constexpr std::string_view kOpenById = "https://drive.google.com/open?id=";
constexpr std::string_view kFoldersWeb = "https://drive.google.com/drive/folders/";

constexpr std::string_view kNoItemMessage = "Google ドライブの項目ではありません: ";
constexpr std::string_view kRootsOnlyMessage =
    "GNOME の Google ドライブ（gvfs）では、フォルダやファイルの名前がすべて ID なので、"
    "ネットワークなしでは ID から場所をたどれません。開けるのはマイドライブと共有ドライブの"
    "最上位だけです。";

bool _is_special(std::string_view name) { return name == kSharedWithMe || name == kSharedDrives; }

// The account folder of a "google-drive://user@host/..." address and the names after it.
std::optional<GvfsDrivePath> _from_uri(std::string_view text) {
  // The address is turned into the folder gvfs mounts under the runtime directory; without that
  // variable no such folder exists, so there is no value.
  const std::optional<std::string> runtime = sys::get_env("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return std::nullopt;
  // The caller has already matched the scheme. With no slash, `substr(0, npos)` keeps the whole
  // rest as the authority and no names follow.
  std::string_view rest = text.substr(kUriScheme.size());
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  // Split at the last `@`, and both sides must be non-empty. Example: authority "u@h" gives the
  // account folder "google-drive:host=h,user=u".
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == authority.size()) return std::nullopt;
  GvfsDrivePath path;
  path.account_dir = sys::join(sys::join(*runtime, kGvfsDir),
                               std::string(kAccountPrefix) +
                                   "host=" + sys::percent_decode(authority.substr(at + 1), false) +
                                   ",user=" + sys::percent_decode(authority.substr(0, at), false));
  // Each name is percent-decoded; empty names from doubled or trailing slashes are dropped.
  while (!rest.empty()) {
    const std::size_t end = rest.find('/');
    const std::string name = sys::percent_decode(rest.substr(0, end), false);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!name.empty()) path.rel.push_back(name);
  }
  return path;
}

// Makes the path absolute so its components start at the root; if the current directory cannot be
// read, the text is kept as given.
std::string _absolute(std::string_view text) {
  if (text.starts_with('/')) return std::string(text);
  try {
    return sys::join(sys::from_path(std::filesystem::current_path()), text);
  } catch (const std::exception&) {
    return std::string(text);
  }
}

// The client for gvfs mounts; `accounts_` holds the account folders in mount-table order, and each
// query tries them in that order.
class GvfsClient final : public LinuxClient {
 public:
  explicit GvfsClient(std::vector<std::string> accounts) : accounts_(std::move(accounts)) {}

  // The first account whose My Drive folder can be found gives the answer.
  std::optional<ResolveResult> my_drive() override {
    for (const std::string& account : accounts_) {
      if (std::optional<std::string> root = _my_drive_dir(account)) {
        return ResolveResult{.path = *root,
                             .item_id = std::nullopt,
                             .is_my_drive_root = true,
                             .source = std::string(SOURCE_GVFS),
                             .note = std::nullopt};
      }
    }
    return std::nullopt;
  }

  ClientFind find(const std::string& item_id) override {
    ClientFind answer;
    for (const std::string& account : accounts_) {
      // A shared drive's folder is named by its id under the shared-drives folder; this is tried
      // before My Drive.
      const std::string shared_drive = sys::join(sys::join(account, kSharedDrives), item_id);
      std::optional<std::string> path;
      if (sys::is_dir(shared_drive)) {
        path = shared_drive;
      } else if (std::optional<std::string> root = _my_drive_dir(account);
                 root && sys::filename(*root) == item_id) {
        path = root;
      }
      if (path) {
        answer.found = ResolveResult{.path = *path,
                                     .item_id = item_id,
                                     .is_my_drive_root = false,
                                     .source = std::string(SOURCE_GVFS),
                                     .note = std::nullopt};
        return answer;
      }
    }
    // No account had the id at either top level; deeper items cannot be found, and the message
    // says why.
    answer.why_not.push_back(std::string(kRootsOnlyMessage));
    return answer;
  }

  // Paths of gvfs's shape are answered from their text before any mount is looked for.
  std::optional<std::string> web_address(const std::string& target) override {
    return gvfs_web_address(target);
  }

  // Gives one line per account folder, each marked OK.
  std::vector<ClientReport> report() override {
    std::vector<ClientReport> lines;
    for (const std::string& account : accounts_) {
      lines.push_back({.label = std::string(kClientName),
                       .ok = true,
                       .text = "OK（マウント: " + account +
                               "）。パスからアドレス: すべての項目（名前の ID から）。"
                               "アドレスからパス: マイドライブと共有ドライブの最上位だけ（名前が "
                               "ID なので、ネットワークなしでは場所をたどれません）。"});
    }
    return lines;
  }

 private:
  // The account's My Drive folder: the one entry of its folder that is not one of the shared
  // folders (named by My Drive's id).
  static std::optional<std::string> _my_drive_dir(const std::string& account) {
    // A folder that cannot be listed gives no value; otherwise the first qualifying entry in
    // listing order is taken.
    const std::optional<std::vector<sys::DirEntry>> entries = sys::list_dir(account);
    if (!entries) return std::nullopt;
    for (const sys::DirEntry& entry : *entries) {
      if (entry.is_dir && !_is_special(entry.name) && is_item_id(entry.name)) {
        return sys::join(account, entry.name);
      }
    }
    return std::nullopt;
  }

  std::vector<std::string> accounts_;
};

}  // namespace

// A path is recognised by the first component that starts with the account prefix directly below a
// `gvfs` folder. `account_dir` is rebuilt from the components up to it and `rel` holds the rest.
// Example: ".../gvfs/google-drive:host=h,user=u/A/B" gives rel {A, B}.
std::optional<GvfsDrivePath> gvfs_drive_path(std::string_view text) {
  if (text.starts_with(kUriScheme)) return _from_uri(text);
  // Texts without the prefix are rejected before the current directory is read.
  if (text.find(kAccountPrefix) == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> names = sys::components(_absolute(text));
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (!names[i].starts_with(kAccountPrefix) || names[i - 1] != kGvfsDir) continue;
    GvfsDrivePath path;
    path.account_dir = names[0];
    for (std::size_t j = 1; j <= i; ++j) path.account_dir = sys::join(path.account_dir, names[j]);
    path.rel.assign(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end());
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> gvfs_web_address(std::string_view text) {
  const std::optional<GvfsDrivePath> path = gvfs_drive_path(text);
  if (!path) return std::nullopt;
  const std::vector<std::string>& rel = path->rel;
  const std::string shown(text);
  // The account folder itself, or either special folder alone, names no item.
  if (rel.empty() || (rel.size() == 1 && _is_special(rel[0]))) {
    throw VantrelError(errors::S1_NOT_DRIVE_URL, std::string(kNoItemMessage) + shown);
  }
  // Since gvfs names items by id, any other name means the path is not a Drive item.
  for (const std::string& name : rel) {
    if (!is_item_id(name)) {
      throw VantrelError(errors::S1_NOT_DRIVE_URL, std::string(kNoItemMessage) + shown);
    }
  }
  // A single name is My Drive's own folder.
  if (rel.size() == 1) return std::string(MY_DRIVE_WEB_ADDRESS);
  const std::string& id = rel.back();
  // A folder directly under the shared-drives folder is a shared drive's top, given its folder
  // address.
  if (rel.size() == 2 && rel[0] == kSharedDrives) return std::string(kFoldersWeb) + id;
  std::string local = path->account_dir;
  for (const std::string& name : rel) local = sys::join(local, name);
  // What the file system shows decides the kind; a Docs file is a link that cannot be read.
  if (sys::is_symlink(local)) return std::string(kOpenById) + id;
  if (sys::is_dir(local)) return item_web_address(id, true, "");
  if (sys::exists(local)) return item_web_address(id, false, "");
  // Neither a link nor present on disk: the kind is unknown, so the open-by-id address is used, as
  // for a link.
  return std::string(kOpenById) + id;
}

// Only mounts of the gvfs type are examined, and one whose folder cannot be listed is passed over.
// A null result means no account folder was found.
std::unique_ptr<LinuxClient> gvfs_client(const std::vector<sys::MountEntry>& table) {
  std::vector<std::string> accounts;
  for (const sys::MountEntry& entry : table) {
    if (entry.fstype != GVFS_FSTYPE) continue;
    const std::optional<std::vector<sys::DirEntry>> entries = sys::list_dir(entry.mount_point);
    if (!entries) continue;
    for (const sys::DirEntry& account : *entries) {
      if (account.name.starts_with(kAccountPrefix)) {
        accounts.push_back(sys::join(entry.mount_point, account.name));
      }
    }
  }
  if (accounts.empty()) return nullptr;
  return std::make_unique<GvfsClient>(std::move(accounts));
}

}  // namespace vantrel::resolve

/*
 * Turns the mount table's rclone FUSE entries into a client that maps Drive addresses to mount
 * points and back. rclone_client picks the mounts, reads the configuration once through
 * read_rclone_config and parse_rclone_config, and pairs each mount with its remote by name.
 * RcloneClient then answers from that fixed snapshot. Only a mount's top folder can be matched,
 * through _top_id; every other case points the user at the lsjson command that _lsjson builds.
 */
#include "vantrel/resolve/rclone.h"

#include <cstddef>
#include <utility>

#include "vantrel/errors.h"
#include "vantrel/quoting.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/text.h"

namespace vantrel::resolve {

using errors::VantrelError;

namespace {

constexpr std::string_view kClientName = "rclone";
constexpr std::string_view kDriveType = "drive";
// A line that starts with this marks the whole configuration as encrypted, and parsing stops
// there.
constexpr std::string_view kEncryptedMark = "RCLONE_ENCRYPT_V0:";
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;
constexpr std::string_view kFoldersWeb = "https://drive.google.com/drive/folders/";

constexpr std::string_view kNoIdsMessage =
    "rclone は項目の ID をローカルに持たないため、マウントの最上位フォルダ以外はオフラインでは"
    "わかりません。ID は次のコマンドで確かめられます: ";
constexpr std::string_view kNoRootMessage =
    "rclone のマウント先（最上位フォルダ）ですが、設定にルートフォルダの ID がありません。"
    "ID は次のコマンドで確かめられます: ";
constexpr std::string_view kEncryptedMessage =
    "rclone の設定ファイルが暗号化されているため、ルートフォルダの ID と共有ドライブを読めません: ";

// One rclone mount and its remote.
struct RcloneMount {
  std::string mount_point;
  std::string remote_name;
  std::string remote_path;  // below the remote's root, "" for the root
  // A copy of the configuration's remote named remote_name, or empty when no section has that
  // name.
  std::optional<RcloneRemote> remote;
};

// The id of the folder the mount shows at its top, or none where it is My Drive's root or
// unknown. `my_drive` tells the first case.
std::optional<std::string> _top_id(const RcloneMount& mount, bool& my_drive) {
  my_drive = false;
  // A mount of a sub-path, or of a non-Drive or unknown remote, shows no known folder at its top.
  if (!mount.remote || mount.remote->type != kDriveType || !mount.remote_path.empty()) {
    return std::nullopt;
  }
  // A shared drive wins over root_folder_id when both are set.
  if (mount.remote->team_drive) return mount.remote->team_drive;
  if (mount.remote->root_folder_id) return mount.remote->root_folder_id;
  // A Drive remote with neither set starts at My Drive's root, so no id is returned and only the
  // flag tells.
  my_drive = true;
  return std::nullopt;
}

// The command that lists what rclone knows of `rel` (names below the mount), Drive's id among it.
std::string _lsjson(const RcloneMount& mount, const std::vector<std::string>& rel) {
  std::string path = mount.remote_path;
  // Joins with '/' and adds no leading slash: remote_path "Photos" and rel {"2023"} give
  // gdrive:Photos/2023, shell-quoted as one argument.
  for (const std::string& name : rel) path += (path.empty() ? "" : "/") + name;
  return "rclone lsjson --stat " + openers::sh_quote(mount.remote_name + ":" + path);
}

class RcloneClient final : public LinuxClient {
 public:
  RcloneClient(RcloneConfig config, std::vector<RcloneMount> mounts)
      : config_(std::move(config)), mounts_(std::move(mounts)) {}

  std::optional<ResolveResult> my_drive() override {
    for (const RcloneMount& mount : mounts_) {
      bool my_drive = false;
      // Only the flag is used here; for a My Drive mount the returned id is always empty.
      _top_id(mount, my_drive);
      // The mount point must exist as a directory, so a stale table entry is passed over.
      if (my_drive && sys::is_dir(mount.mount_point)) return _result(mount, std::nullopt);
    }
    return std::nullopt;
  }

  ClientFind find(const std::string& item_id) override {
    ClientFind answer;
    for (const RcloneMount& mount : mounts_) {
      bool my_drive = false;
      // An empty optional never equals item_id, so My Drive mounts and mounts with an unknown top
      // never match.
      if (_top_id(mount, my_drive) == item_id && sys::is_dir(mount.mount_point)) {
        answer.found = _result(mount, item_id);
        return answer;
      }
    }
    if (config_.encrypted) {
      answer.why_not.push_back(std::string(kEncryptedMessage) + config_.file.value_or(""));
    }
    // mounts_ is never empty, because rclone_client returns no client without a mount; the hint
    // names the first mount's remote top.
    answer.why_not.push_back(std::string(kNoIdsMessage) + _lsjson(mounts_.front(), {}));
    return answer;
  }

  std::optional<std::string> web_address(const std::string& target) override {
    const RcloneMount* holder = nullptr;
    for (const RcloneMount& mount : mounts_) {
      if (!sys::is_within(target, mount.mount_point)) continue;
      // When mounts nest, the deepest mount point wins, counted in path components.
      if (!holder ||
          sys::components(mount.mount_point).size() > sys::components(holder->mount_point).size()) {
        holder = &mount;
      }
    }
    if (holder == nullptr) return std::nullopt;
    const std::vector<std::string> names = sys::components(target);
    // The names below the holder's mount point; this is empty when target is the mount point
    // itself.
    const std::vector<std::string> rel(
        names.begin() + static_cast<std::ptrdiff_t>(sys::components(holder->mount_point).size()),
        names.end());
    // rclone keeps no local id for anything below the top, so such a path has no address offline.
    if (!rel.empty()) {
      throw VantrelError(errors::S4_NOT_SYNCED, std::string(kNoIdsMessage) + _lsjson(*holder, rel));
    }
    bool my_drive = false;
    if (const std::optional<std::string> id = _top_id(*holder, my_drive)) {
      return std::string(kFoldersWeb) + *id;
    }
    if (my_drive) return std::string(MY_DRIVE_WEB_ADDRESS);
    // Reached for a sub-path mount, a non-Drive remote, or a remote missing from the
    // configuration.
    throw VantrelError(errors::S4_NOT_SYNCED, std::string(kNoRootMessage) + _lsjson(*holder, rel));
  }

  std::vector<ClientReport> report() override {
    std::vector<ClientReport> lines;
    for (const RcloneMount& mount : mounts_) {
      ClientReport line{.label = std::string(kClientName) + "（" + mount.remote_name + ":" +
                                 mount.remote_path + "）",
                        .ok = true,
                        .text = {}};
      bool my_drive = false;
      const std::optional<std::string> id = _top_id(mount, my_drive);
      // An encrypted configuration hides every remote, so this check comes first and marks every
      // mount as failed.
      if (config_.encrypted) {
        line.ok = false;
        line.text = std::string(kEncryptedMessage) + config_.file.value_or("");
      } else if (!mount.remote) {
        line.ok = false;
        line.text = "設定にリモート " + mount.remote_name +
                    " が見つかりません（マウント: " + mount.mount_point +
                    "、設定: " + config_.file.value_or("なし") + "）";
      } else if (mount.remote->type != kDriveType) {
        line.text = "Google ドライブのリモートではありません（種類: " + mount.remote->type + "）";
      } else {
        line.text = "OK（マウント: " + mount.mount_point + "、設定: " + config_.file.value_or("") +
                    "）。アドレスとパスの対応がわかるのは最上位フォルダ（" +
                    (id         ? *id
                     : my_drive ? std::string("マイドライブ")
                                : std::string("ID 不明")) +
                    "）だけです。rclone は項目の ID をローカルに持たないため、それ以外は「" +
                    _lsjson(mount, {}) + "」などで確かめてください。";
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  static ResolveResult _result(const RcloneMount& mount, std::optional<std::string> item_id) {
    // No item id means the mount's top is My Drive's root.
    const bool root = !item_id;
    return ResolveResult{.path = mount.mount_point,
                         .item_id = std::move(item_id),
                         .is_my_drive_root = root,
                         .source = std::string(SOURCE_RCLONE),
                         .note = std::nullopt};
  }

  RcloneConfig config_;
  std::vector<RcloneMount> mounts_;
};

}  // namespace

RcloneConfig parse_rclone_config(std::string_view text) {
  RcloneConfig config;
  // Points at the last remote pushed. It is reset right after each push_back, so a reallocation of
  // remotes never leaves it dangling, and keys that come before the first section are ignored.
  RcloneRemote* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = sys::trim(text.substr(0, end));
    // The last line may lack a newline; npos then empties text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with(kEncryptedMark)) {
      config.encrypted = true;
      // Nothing read before the mark is kept, so an encrypted configuration yields no remotes.
      config.remotes.clear();
      return config;
    }
    if (line.empty() || line.starts_with('#') || line.starts_with(';')) continue;
    if (line.starts_with('[') && line.ends_with(']')) {
      config.remotes.push_back({.name = std::string(line.substr(1, line.size() - 2)),
                                .type = {},
                                .root_folder_id = std::nullopt,
                                .team_drive = std::nullopt});
      current = &config.remotes.back();
      continue;
    }
    // Splits at the first '=' only: "root_folder_id = a=b" gives the value "a=b".
    const std::size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    const std::string_view key = sys::trim(line.substr(0, eq));
    const std::string value(sys::trim(line.substr(eq + 1)));
    if (key == "type") {
      current->type = value;
    } else if (key == "root_folder_id" && !value.empty()) {
      current->root_folder_id = value;
    } else if (key == "team_drive" && !value.empty()) {
      current->team_drive = value;
    }
  }
  return config;
}

RcloneConfig read_rclone_config() {
  const std::string home = sys::home_dir();
  std::vector<std::string> places;
  // An empty RCLONE_CONFIG is treated as unset.
  if (auto file = sys::get_env("RCLONE_CONFIG"); file && !file->empty()) places.push_back(*file);
  const std::optional<std::string> xdg = sys::get_env("XDG_CONFIG_HOME");
  places.push_back(
      sys::join(sys::join(xdg && !xdg->empty() ? *xdg : sys::join(home, ".config"), "rclone"),
                "rclone.conf"));
  places.push_back(sys::join(home, ".rclone.conf"));
  // The first file that reads within kMaxConfigBytes wins, and later places are not tried even
  // when it holds no remotes.
  for (const std::string& place : places) {
    if (const std::optional<std::string> text = sys::read_small_file(place, kMaxConfigBytes)) {
      RcloneConfig config = parse_rclone_config(*text);
      config.file = place;
      return config;
    }
  }
  // When no file was read there is no path, no encryption and no remotes, so every mount reports
  // its remote as missing.
  return {};
}

std::unique_ptr<LinuxClient> rclone_client(const std::vector<sys::MountEntry>& table) {
  std::vector<RcloneMount> mounts;
  for (const sys::MountEntry& entry : table) {
    if (entry.fstype != RCLONE_FSTYPE) continue;
    const std::size_t colon = entry.source.find(':');
    // A remote name is needed before the colon: "gdrive:/Photos/" gives remote gdrive and path
    // Photos.
    if (colon == std::string::npos || colon == 0) continue;
    std::string path = entry.source.substr(colon + 1);
    while (path.ends_with('/')) path.pop_back();
    while (path.starts_with('/')) path.erase(0, 1);
    mounts.push_back({.mount_point = entry.mount_point,
                      .remote_name = entry.source.substr(0, colon),
                      .remote_path = path,
                      .remote = std::nullopt});
  }
  // With no rclone mount there is no client, and the configuration is never read.
  if (mounts.empty()) return nullptr;
  RcloneConfig config = read_rclone_config();
  for (RcloneMount& mount : mounts) {
    for (const RcloneRemote& remote : config.remotes) {
      // There is no break, so when remote names repeat, the last matching section wins.
      if (remote.name == mount.remote_name) mount.remote = remote;
    }
  }
  return std::make_unique<RcloneClient>(std::move(config), std::move(mounts));
}

}  // namespace vantrel::resolve

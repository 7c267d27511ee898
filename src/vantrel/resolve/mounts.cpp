#include "vantrel/resolve/mounts.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/unicode.h"
#include "vantrel/sys/wsl.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

namespace {

bool _contains_path(const std::vector<std::string>& paths, std::string_view path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return sys::same_path(p, path); });
}

// Where in `names`, from `first` on, the listed entries' names are, in the order of `names`:
// the names past the few probed one by one are found through one listing of the folder.
template <size_t N>
std::vector<size_t> _listed_names(const std::vector<sys::DirEntry>& entries,
                                  const std::array<std::string_view, N>& names, size_t first) {
  std::vector<size_t> found;
  for (const sys::DirEntry& entry : entries) {
    const auto name = std::find(names.begin() + first, names.end(), entry.name);
    if (name != names.end()) found.push_back(static_cast<size_t>(name - names.begin()));
  }
  std::sort(found.begin(), found.end());
  return found;
}

constexpr std::string_view kNoMyDriveMessage =
    "マイドライブのローカルパスが見つかりません。 Google Drive for Desktop を確認してください: ";
constexpr std::string_view kStreamKind = "ストリーミング";
constexpr std::string_view kMirrorKind = "ミラー（マイドライブそのもの）";
constexpr std::string_view kAccountLabel = "アカウント ";
constexpr std::string_view kRecordLabel = "記録: ";
constexpr std::string_view kFixedPlace = "既定の場所";
constexpr std::string_view kMyDriveLinkFile = "My Drive.lnk";
constexpr std::string_view kMacosVolumes = "/Volumes";
constexpr std::string_view kMacosVolumePrefix = "GoogleDrive";
constexpr std::string_view kMacosStreamLink = "Google Drive";
// Drive letters probed for a stream root: the client lets the user pick any free letter; A
// and B are left out (a floppy drive's letters, whose probe may wait on the drive), and C
// (the system's drive, where a folder named "Google Drive" is the user's own).
constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';
constexpr std::string_view kWindowsDriveLabel = "Windows のドライブ ";
// Why a Windows machine seen from Linux gave no mount, and what to do.
constexpr std::string_view kWslNoDriveMessage =
    "WSL に Windows のドライブが 1 つもマウントされていません。";
constexpr std::string_view kWslNoDriveFsMessage =
    "Windows のユーザーフォルダに Google Drive for Desktop の DriveFS フォルダが見つかりません。";
constexpr std::string_view kWslNoMountMessage =
    "WSL から Google Drive for Desktop のドライブが見つかりません。";
// {} is the letter.
constexpr std::string_view kWslLetterMessage =
    "Google Drive for Desktop のドライブ {}: が WSL にマウントされていません。";
constexpr std::string_view kWslMountHint =
    " Drive のドライブ（通常は G:）をマウントしてから再試行してください: ";
constexpr std::string_view kWslTraced =
    "WSL: Windows 側のパソコン版 Google ドライブを探しました。DriveFS フォルダ: ";
constexpr std::string_view kWslLetterHint = " マウントしてから再試行してください: ";

Mount _fixed(std::string path, MountKind kind, std::string source, std::string account = {}) {
  return Mount{.path = std::move(path),
               .kind = kind,
               .account = std::move(account),
               .source = std::move(source),
               .recorded = false};
}

// A fixed-place folder that may be either kind: a stream root when it holds a stream root's
// folders, else a mirror folder.
void _add_candidate(std::vector<Mount>& mounts, const std::string& path) {
  if (!sys::is_dir(path)) return;
  mounts.push_back(_fixed(
      path, holds_virtual_folders(path) ? MountKind::stream_root : MountKind::mirror_folder, path));
}

// macOS: older clients mounted at /Volumes/GoogleDrive, further accounts at
// /Volumes/GoogleDrive-<account folder>; a volume is tied to an account only when the client
// keeps a folder of that name.
void _append_macos_volumes(std::vector<Mount>& mounts) {
  const std::string volumes = sys::system_location(kMacosVolumes);
  if (!sys::is_dir(volumes)) return;
  const std::string pattern = sys::join(volumes, std::string(kMacosVolumePrefix) + "*");
  std::vector<std::string> names;
  for (const sys::DirEntry& entry : sys::list_dir(volumes).value_or(std::vector<sys::DirEntry>{})) {
    if (!entry.is_dir) continue;
    if (entry.name == kMacosVolumePrefix ||
        entry.name.starts_with(std::string(kMacosVolumePrefix) + "-")) {
      names.push_back(entry.name);
    }
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string account;
    if (name.size() > kMacosVolumePrefix.size()) {
      const std::string suffix = name.substr(kMacosVolumePrefix.size() + 1);
      if (sys::is_dir(sys::join(drivefs_dir(), suffix))) account = suffix;
    }
    mounts.push_back(
        _fixed(sys::join(volumes, name), MountKind::stream_root, pattern, std::move(account)));
  }
}

void _append_macos_roots(std::vector<Mount>& mounts) {
  const std::string storage = home_path(MACOS_CLOUD_STORAGE);
  const std::string pattern = sys::join(storage, std::string(MACOS_MOUNT_PREFIX) + "*");
  if (sys::is_dir(storage)) {
    std::vector<std::string> found;
    for (const sys::DirEntry& entry :
         sys::list_dir(storage).value_or(std::vector<sys::DirEntry>{})) {
      if (entry.name.starts_with(MACOS_MOUNT_PREFIX))
        found.push_back(sys::join(storage, entry.name));
    }
    std::sort(found.begin(), found.end());
    for (std::string& path : found) {
      mounts.push_back(_fixed(std::move(path), MountKind::stream_root, pattern));
    }
  }
  const std::string link = home_path(MACOS_MY_DRIVE_LINK);
  if (sys::exists(link)) {
    if (const std::optional<std::string> target = sys::resolved(link)) {
      const std::string name = sys::filename(*target);
      if (is_my_drive_name(name) && name != LEGACY_MY_DRIVE_NAME) {
        const std::string holder = sys::parent(*target);
        if (std::none_of(mounts.begin(), mounts.end(),
                         [&](const Mount& m) { return sys::same_path(m.path, holder); })) {
          mounts.insert(mounts.begin(), _fixed(holder, MountKind::stream_root, link));
        }
      }
    }
  }
  _append_macos_volumes(mounts);
  // Older clients' link to their stream root; a link to anything else is the user's.
  const std::string stream_link = home_path(kMacosStreamLink);
  if (sys::is_symlink(stream_link) && sys::is_dir(stream_link) &&
      holds_virtual_folders(stream_link)) {
    mounts.push_back(_fixed(stream_link, MountKind::stream_root, stream_link));
  }
  // A mirrored My Drive at the client's default place.
  const std::string mirror = home_path("My Drive");
  if (sys::is_dir(mirror) && !holds_virtual_folders(mirror)) {
    mounts.push_back(_fixed(mirror, MountKind::mirror_folder, mirror));
  }
}

// A drive letter's root is a stream root when it holds My Drive's folder, the link file the
// client leaves there when My Drive is mirrored, the shortcut-target folder or a shared
// drives folder.
bool _is_letter_stream_root(const std::string& drive) {
  if (sys::exists(sys::join(drive, kMyDriveLinkFile))) return true;
  return holds_virtual_folders(drive);
}

std::string _letters_place() {
  return sys::drive_root(kFirstLetter) + " から " + sys::drive_root(kLastLetter);
}

void _append_other_roots(std::vector<Mount>& mounts) {
  const std::string profile = sys::get_env("USERPROFILE").value_or(_home());
  for (const std::string& candidate :
       {home_path("Google Drive"), home_path("My Drive"), sys::join(profile, "Google Drive")}) {
    _add_candidate(mounts, candidate);
  }
  // Drive letters are roots on Windows only; elsewhere "G:" would be a relative name.
  if constexpr (sys::kPlatform != sys::Platform::windows) return;
  for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
    const std::string drive = sys::drive_root(letter);
    if (!sys::exists(drive)) continue;
    if (_is_letter_stream_root(drive)) {
      mounts.push_back(_fixed(drive, MountKind::stream_root, _letters_place()));
    }
  }
}

// Linux under Windows: the Windows build's fixed places in each Windows profile, then the
// mounted letters from D to Z whose root is a stream root, in letter order.
std::vector<Mount> _windows_fixed_mounts(const WindowsProfiles& profiles) {
  std::vector<Mount> mounts;
  for (const WindowsProfile& profile : profiles.profiles) {
    for (std::string_view name : {"Google Drive", "My Drive"}) {
      _add_candidate(mounts, sys::join(profile.home, name));
    }
  }
  std::vector<sys::WindowsDriveMount> drives = sys::windows_drive_mounts();
  std::sort(drives.begin(), drives.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
  for (const sys::WindowsDriveMount& drive : drives) {
    if (drive.letter < kFirstLetter || drive.letter > kLastLetter) continue;
    if (sys::is_dir(drive.mount_point) && _is_letter_stream_root(drive.mount_point)) {
      mounts.push_back(_fixed(drive.mount_point, MountKind::stream_root,
                              std::string(kWindowsDriveLabel) + drive.letter + ":"));
    }
  }
  return mounts;
}

std::vector<Mount> _fixed_mounts() {
  std::vector<Mount> mounts;
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    _append_macos_roots(mounts);
  } else {
    _append_other_roots(mounts);
  }
  return mounts;
}

}  // namespace

std::string _home() { return sys::home_dir(); }

std::string home_path(std::string_view relative) { return sys::join(_home(), relative); }

bool holds_virtual_folders(std::string_view path) {
  for (size_t i = 0; i < MY_DRIVE_NAMES_PROBED; ++i) {
    if (sys::is_dir(sys::join(path, MY_DRIVE_NAMES[i]))) return true;
  }
  for (size_t i = 0; i < SHARED_DIR_NAMES_PROBED; ++i) {
    if (sys::is_dir(sys::join(path, SHARED_DIR_NAMES[i]))) return true;
  }
  if (sys::is_dir(sys::join(path, SHORTCUT_TARGETS_DIR))) return true;
  const std::optional<std::vector<sys::DirEntry>> entries = sys::list_dir(path);
  if (!entries) return false;
  return std::any_of(entries->begin(), entries->end(), [](const sys::DirEntry& entry) {
    return entry.is_dir && (is_my_drive_name(entry.name) || is_shared_dir_name(entry.name) ||
                            is_other_computers_name(entry.name));
  });
}

namespace {

// Whether every account streams a My Drive of its own at a fixed place, so that no account's
// My Drive is mirrored: as many stream roots with a My Drive folder as accounts, or more.
bool _every_account_streams(const std::vector<Mount>& fixed) {
  const size_t accounts = count_accounts();
  size_t streaming = 0;
  std::unordered_set<std::string> seen;  // a place found twice counts once
  for (const Mount& mount : fixed) {
    if (streaming >= accounts) break;
    if (mount.is_mirror() || !seen.insert(sys::path_key(sys::resolved_or_self(mount.path))).second)
      continue;
    for (size_t i = 0; i < MY_DRIVE_NAMES_PROBED; ++i) {
      if (sys::is_dir(sys::join(mount.path, MY_DRIVE_NAMES[i]))) {
        ++streaming;
        break;
      }
    }
  }
  return streaming >= accounts;
}

}  // namespace

namespace {

// The mounts of the recorded places, then the fixed ones, no two with the same resolved form.
std::vector<Mount> _distinct_mounts(std::vector<RecordedPlace>& places, std::vector<Mount>& fixed) {
  std::vector<Mount> mounts;
  for (RecordedPlace& place : places) {
    mounts.push_back(Mount{.path = std::move(place.path),
                           .kind = place.kind,
                           .account = std::move(place.account),
                           .source = std::move(place.source),
                           .recorded = true});
  }
  for (Mount& mount : fixed) mounts.push_back(std::move(mount));
  std::vector<Mount> distinct;
  std::unordered_set<std::string> seen;
  std::vector<std::string> stream_roots;  // resolved
  for (Mount& mount : mounts) {
    std::string resolved = sys::resolved_or_self(mount.path);
    if (!seen.insert(sys::path_key(resolved)).second) continue;
    // A fixed place leading into a stream root (a link to its My Drive) is no mount of its own.
    if (!mount.recorded && mount.is_mirror() &&
        std::any_of(stream_roots.begin(), stream_roots.end(),
                    [&](const std::string& root) { return sys::is_within(resolved, root); })) {
      continue;
    }
    if (!mount.is_mirror()) stream_roots.push_back(std::move(resolved));
    distinct.push_back(std::move(mount));
  }
  return distinct;
}

}  // namespace

MountSearch search_mounts(bool every_record) {
  MountSearch search;
  std::vector<Mount> fixed = _fixed_mounts();
  ClientRecords records = read_client_records(every_record || !_every_account_streams(fixed));
  search.mounts = _distinct_mounts(records.places, fixed);
  search.skipped = std::move(records.skipped);
  if (!search.mounts.empty() || !sys::is_wsl()) return search;
  // Linux under Windows: Drive for desktop is on the Windows side.
  const WindowsProfiles& profiles = windows_profiles();
  ClientRecords windows = read_windows_records(profiles);
  std::vector<Mount> windows_fixed = _windows_fixed_mounts(profiles);
  search.mounts = _distinct_mounts(windows.places, windows_fixed);
  search.skipped.insert(search.skipped.end(), windows.skipped.begin(), windows.skipped.end());
  search.windows.searched = true;
  search.windows.drive_mounted = !sys::windows_drive_mounts().empty();
  search.windows.drivefs_folders = static_cast<size_t>(
      std::count_if(profiles.profiles.begin(), profiles.profiles.end(),
                    [](const WindowsProfile& profile) { return !profile.drivefs.empty(); }));
  return search;
}

std::vector<Mount> find_mounts() { return search_mounts().mounts; }

bool may_belong(const std::vector<Mount>& mounts, const Mount& mount, std::string_view account) {
  if (account.empty()) return true;
  if (!mount.account.empty()) return mount.account == account;
  return std::none_of(mounts.begin(), mounts.end(), [&](const Mount& other) {
    return other.account == account && other.kind == mount.kind;
  });
}

std::vector<std::string> stream_root_paths(const std::vector<Mount>& mounts) {
  std::vector<std::string> paths;
  for (const Mount& mount : mounts) {
    if (!mount.is_mirror()) paths.push_back(mount.path);
  }
  return paths;
}

std::vector<std::string> find_cloud_roots() {
  std::vector<std::string> paths;
  for (Mount& mount : find_mounts()) paths.push_back(std::move(mount.path));
  return paths;
}

std::vector<std::string> mount_search_places() {
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    return {sys::join(home_path(MACOS_CLOUD_STORAGE), std::string(MACOS_MOUNT_PREFIX) + "*"),
            home_path(MACOS_MY_DRIVE_LINK),
            sys::join(sys::system_location(kMacosVolumes), std::string(kMacosVolumePrefix) + "*"),
            home_path(kMacosStreamLink), home_path("My Drive")};
  }
  const std::string profile = sys::get_env("USERPROFILE").value_or(_home());
  std::vector<std::string> places = {home_path("Google Drive"), home_path("My Drive")};
  // USERPROFILE is usually the home folder itself.
  if (std::string own = sys::join(profile, "Google Drive"); own != places.front()) {
    places.push_back(std::move(own));
  }
  if (sys::is_wsl()) {
    // The Windows side, as Linux under Windows sees it.
    if (const std::string users = windows_profiles().users; !users.empty()) {
      places.push_back(sys::join(sys::join(users, "*"), "Google Drive"));
      places.push_back(sys::join(sys::join(users, "*"), "My Drive"));
    }
    places.push_back(std::string(kWindowsDriveLabel) + kFirstLetter + ": から " + kLastLetter +
                     ":（マウントされたもののうち、マイドライブ、My Drive.lnk、"
                     ".shortcut-targets-by-id または共有ドライブを持つもの）");
  }
  if constexpr (sys::kPlatform == sys::Platform::windows) {
    places.push_back(_letters_place() +
                     " のドライブ（マイドライブ、My Drive.lnk、.shortcut-targets-by-id "
                     "または共有ドライブを持つもの）");
  }
  return places;
}

std::string mount_description(const Mount& mount) {
  std::string text(mount.is_mirror() ? kMirrorKind : kStreamKind);
  if (!mount.account.empty()) text += "、" + std::string(kAccountLabel) + mount.account;
  if (mount.recorded) {
    text += "、" + std::string(kRecordLabel) + mount.source;
  } else if (mount.source == mount.path) {
    text += "、" + std::string(kFixedPlace);
  } else {
    text += "、" + std::string(kFixedPlace) + ": " + mount.source;
  }
  return text;
}

void trace_mounts(const MountSearch& search) {
  if (!trace::enabled()) return;
  if (search.windows.searched) {
    trace::say(std::string(kWslTraced) + std::to_string(search.windows.drivefs_folders));
  }
  for (const SkippedRecord& skipped : search.skipped) {
    trace::say("使わなかった記録: " + trace::quoted(skipped.source) + "（" + skipped.reason + "）");
  }
  const std::vector<Mount>& mounts = search.mounts;
  if (mounts.empty()) {
    std::string places;
    for (const std::string& place : mount_search_places()) {
      places += (places.empty() ? "" : ", ") + trace::quoted(place);
    }
    trace::say("マウント: 見つかりません（探した場所: " + places + "）");
    return;
  }
  for (size_t i = 0; i < mounts.size(); ++i) {
    trace::say("マウント " + std::to_string(i + 1) + ": " + trace::quoted(mounts[i].path) + "（" +
               mount_description(mounts[i]) + "）");
  }
}

std::string my_drive_path(std::string_view cloud_root) {
  for (size_t i = 0; i < MY_DRIVE_NAMES_PROBED; ++i) {
    std::string candidate = sys::join(cloud_root, MY_DRIVE_NAMES[i]);
    if (sys::is_dir(candidate)) return candidate;
  }
  if (auto entries = sys::list_dir(cloud_root)) {
    for (size_t index : _listed_names(*entries, MY_DRIVE_NAMES, MY_DRIVE_NAMES_PROBED)) {
      std::string candidate = sys::join(cloud_root, MY_DRIVE_NAMES[index]);
      if (sys::is_dir(candidate)) return candidate;
    }
    // A My Drive of a name not known here: only in a root that surely is a stream root, so
    // that a user's own folder is never taken for My Drive.
    const bool stream_root =
        std::any_of(entries->begin(), entries->end(), [](const sys::DirEntry& entry) {
          return entry.is_dir &&
                 (entry.name == SHORTCUT_TARGETS_DIR || is_shared_dir_name(entry.name));
        });
    for (const sys::DirEntry& entry : stream_root ? *entries : std::vector<sys::DirEntry>{}) {
      if (entry.name.starts_with('.') || is_skip_dir_name(entry.name) ||
          is_shared_dir_name(entry.name)) {
        continue;
      }
      std::string candidate = sys::join(cloud_root, entry.name);
      if (sys::is_dir(candidate)) return candidate;
    }
  }
  const std::string link = home_path(MACOS_MY_DRIVE_LINK);
  if (sys::exists(link)) return sys::resolved_or_self(link);
  throw errors::VantrelError(errors::S2_DRIVE_NOT_MOUNTED,
                             std::string(kNoMyDriveMessage) + std::string(DRIVE_DOWNLOAD_URL));
}

std::string my_drive_of(const std::vector<Mount>& mounts, size_t index) {
  const Mount& mount = mounts[index];
  if (mount.is_mirror()) return mount.path;
  try {
    return my_drive_path(mount.path);
  } catch (const errors::VantrelError&) {
    // A stream root whose My Drive is mirrored elsewhere.
    const Mount* mirror = nullptr;
    size_t mirrors = 0;
    for (const Mount& other : mounts) {
      if (!other.is_mirror()) continue;
      ++mirrors;
      if (!mount.account.empty() && other.account == mount.account) return other.path;
      if (mirror == nullptr) mirror = &other;
    }
    if (mount.account.empty() && mirrors == 1) return mirror->path;
    throw;
  }
}

std::vector<std::string> shared_drive_roots(std::string_view cloud_root) {
  std::vector<std::string> found;
  const auto add = [&](std::string_view name) {
    std::string candidate = sys::join(cloud_root, name);
    if (sys::is_dir(candidate) && !_contains_path(found, candidate)) {
      found.push_back(std::move(candidate));
    }
  };
  for (size_t i = 0; i < SHARED_DIR_NAMES_PROBED; ++i) add(SHARED_DIR_NAMES[i]);
  const std::vector<sys::DirEntry> entries =
      sys::list_dir(cloud_root).value_or(std::vector<sys::DirEntry>{});
  for (size_t index : _listed_names(entries, SHARED_DIR_NAMES, SHARED_DIR_NAMES_PROBED)) {
    add(SHARED_DIR_NAMES[index]);
  }
  return found;
}

std::vector<std::string> _norm_variants(std::string_view s) {
  std::vector<std::string> variants{std::string(s)};
  for (std::string form : {sys::to_nfc(s), sys::to_nfd(s)}) {
    if (std::find(variants.begin(), variants.end(), form) == variants.end()) {
      variants.push_back(std::move(form));
    }
  }
  return variants;
}

namespace {

// The paths of one `_joinpath_variants` call, with their folder tests and listings.
class JoinTree {
 public:
  explicit JoinTree(std::string_view root) : paths_{std::string(root)} {}

  std::optional<size_t> join(size_t level, size_t base, const std::string& variant) {
    std::string joined = sys::join(paths_[base], variant);
    // Later duplicates within one level are dropped.
    if (!seen_.emplace(level, joined).second) return std::nullopt;
    paths_.push_back(std::move(joined));
    return paths_.size() - 1;
  }
  bool is_dir(size_t index) const { return sys::is_dir(paths_[index]); }
  std::optional<bool> lists(size_t base, const std::string& name) {
    auto it = listings_.find(base);
    if (it == listings_.end()) {
      std::optional<std::set<std::string>> names;
      if (const auto entries = sys::list_dir(paths_[base])) {
        names.emplace();
        for (const sys::DirEntry& entry : *entries) names->insert(entry.name);
      }
      it = listings_.emplace(base, std::move(names)).first;
    }
    if (!it->second) return std::nullopt;
    return it->second->contains(name);
  }
  std::string& path(size_t index) { return paths_[index]; }

 private:
  std::vector<std::string> paths_;
  std::set<std::pair<size_t, std::string>> seen_;
  std::map<size_t, std::optional<std::set<std::string>>> listings_;
};

}  // namespace

std::vector<std::string> _joinpath_variants(std::string_view root,
                                            const std::vector<std::string>& parts) {
  std::vector<std::vector<std::string>> names;
  names.reserve(parts.size());
  for (const std::string& part : parts) names.push_back(_norm_variants(part));
  JoinTree tree(root);
  std::vector<std::string> out;
  for (size_t index : expand_name_variants(names, tree)) out.push_back(std::move(tree.path(index)));
  return out;
}

std::string drive_not_mounted_message(const MountSearch& search) {
  if (!search.windows.searched) {
    return "Google Drive for Desktop のマウントが見つかりません。 "
           "インストールとサインインを確認してください: " +
           std::string(DRIVE_DOWNLOAD_URL);
  }
  // A letter the client's records name comes first: it is surely Drive's.
  for (const SkippedRecord& skipped : search.skipped) {
    if (skipped.unmounted_letter == 0) continue;
    std::string message(kWslLetterMessage);
    message.replace(message.find("{}"), 2, std::string(1, skipped.unmounted_letter));
    return message + std::string(kWslLetterHint) + sys::mount_command(skipped.unmounted_letter);
  }
  const std::string_view why = !search.windows.drive_mounted         ? kWslNoDriveMessage
                               : search.windows.drivefs_folders == 0 ? kWslNoDriveFsMessage
                                                                     : kWslNoMountMessage;
  return std::string(why) + std::string(kWslMountHint) + sys::mount_command('G');
}

}  // namespace vantrel::resolve

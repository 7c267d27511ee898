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

void _append_macos_roots(std::vector<std::string>& roots) {
  const std::string storage = home_path(MACOS_CLOUD_STORAGE);
  if (sys::is_dir(storage)) {
    std::vector<std::string> found;
    for (const sys::DirEntry& entry :
         sys::list_dir(storage).value_or(std::vector<sys::DirEntry>{})) {
      if (entry.name.starts_with(MACOS_MOUNT_PREFIX))
        found.push_back(sys::join(storage, entry.name));
    }
    std::sort(found.begin(), found.end());
    roots.insert(roots.end(), found.begin(), found.end());
  }
  const std::string link = home_path(MACOS_MY_DRIVE_LINK);
  if (!sys::exists(link)) return;
  const std::optional<std::string> target = sys::resolved(link);
  if (!target) return;
  const std::string name = sys::filename(*target);
  if (!is_my_drive_name(name) || name == LEGACY_MY_DRIVE_NAME) return;
  const std::string holder = sys::parent(*target);
  if (!_contains_path(roots, holder)) roots.insert(roots.begin(), holder);
}

void _append_other_roots(std::vector<std::string>& roots) {
  const std::string profile = sys::get_env("USERPROFILE").value_or(_home());
  const std::string candidates[] = {home_path("Google Drive"), home_path("My Drive"),
                                    sys::join(profile, "Google Drive")};
  for (const std::string& candidate : candidates) {
    if (sys::is_dir(candidate) && !_contains_path(roots, candidate)) roots.push_back(candidate);
  }
  // Drive letters are roots on Windows only; elsewhere "G:" would be a relative name.
  if constexpr (sys::kPlatform != sys::Platform::windows) return;
  for (char letter = 'G'; letter <= 'Z'; ++letter) {
    const std::string drive = sys::drive_root(letter);
    if (!sys::exists(drive)) continue;
    if (sys::is_dir(sys::join(drive, "My Drive")) ||
        sys::is_dir(sys::join(drive, "マイドライブ"))) {
      roots.push_back(drive);
    }
  }
}

}  // namespace

std::string _home() { return sys::home_dir(); }

std::string home_path(std::string_view relative) { return sys::join(_home(), relative); }

std::vector<std::string> find_cloud_roots() {
  std::vector<std::string> roots;
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    _append_macos_roots(roots);
  } else {
    _append_other_roots(roots);
  }
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (std::string& root : roots) {
    if (seen.insert(sys::path_key(sys::resolved_or_self(root))).second)
      unique.push_back(std::move(root));
  }
  return unique;
}

std::vector<std::string> mount_search_places() {
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    return {sys::join(home_path(MACOS_CLOUD_STORAGE), std::string(MACOS_MOUNT_PREFIX) + "*"),
            home_path(MACOS_MY_DRIVE_LINK)};
  }
  const std::string profile = sys::get_env("USERPROFILE").value_or(_home());
  std::vector<std::string> places = {home_path("Google Drive"), home_path("My Drive")};
  // USERPROFILE is usually the home folder itself.
  if (std::string own = sys::join(profile, "Google Drive"); own != places.front()) {
    places.push_back(std::move(own));
  }
  if constexpr (sys::kPlatform == sys::Platform::windows) {
    places.push_back("G:\\ から Z:\\ のドライブ（My Drive またはマイドライブを持つもの）");
  }
  return places;
}

void trace_cloud_roots(const std::vector<std::string>& roots) {
  if (!trace::enabled()) return;
  if (roots.empty()) {
    std::string places;
    for (const std::string& place : mount_search_places()) {
      places += (places.empty() ? "" : ", ") + trace::quoted(place);
    }
    trace::say("マウント: 見つかりません（探した場所: " + places + "）");
    return;
  }
  for (size_t i = 0; i < roots.size(); ++i) {
    trace::say("マウント " + std::to_string(i + 1) + ": " + trace::quoted(roots[i]));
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
    for (const sys::DirEntry& entry : *entries) {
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
  throw errors::VantrelError(
      errors::S2_DRIVE_NOT_MOUNTED,
      "マイドライブのローカルパスが見つかりません。 Google Drive for Desktop を確認してください: " +
          std::string(DRIVE_DOWNLOAD_URL));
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

std::string drive_not_mounted_message() {
  return "Google Drive for Desktop のマウントが見つかりません。 "
         "インストールとサインインを確認してください: " +
         std::string(DRIVE_DOWNLOAD_URL);
}

}  // namespace vantrel::resolve

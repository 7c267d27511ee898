/*
 * Path probes shared by the item lookups: existence that counts dangling links, the final form of
 * a found path, shortcut-target candidates, and the walk up to the nearest existing folder.
 */
#include "vantrel/resolve/probes.h"

#include <algorithm>

#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"

namespace vantrel::resolve {

bool _exists(std::string_view path) { return sys::exists(path) || sys::is_symlink(path); }

std::string _finalize_path(std::string_view path, bool is_folder) {
  std::string target(path);
  // For example, a file "/d/x.txt" becomes "/d". A folder, or a path that is not a regular file,
  // stays as given.
  if (!is_folder && sys::is_regular_file(target)) target = sys::parent(target);
  if (sys::exists(target)) {
    if (std::optional<std::string> resolved = sys::resolved(target)) return *resolved;
  }
  return target;
}

std::vector<std::string> shortcut_candidates(std::string_view cloud_root,
                                             std::string_view item_id) {
  const std::string base = sys::join(cloud_root, SHORTCUT_TARGETS_DIR);
  // The plain join comes first, then only those name variants that differ from it.
  std::vector<std::string> out{sys::join(base, item_id)};
  for (std::string& path : _joinpath_variants(base, {std::string(item_id)})) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  }
  return out;
}

std::optional<std::string> nearest_existing_ancestor(std::string_view path,
                                                     std::optional<std::string_view> stop_at) {
  // A file or a missing path starts the walk at its parent.
  std::string current = sys::is_dir(path) ? std::string(path) : sys::parent(path);
  std::optional<std::string> stop;
  if (stop_at) stop = sys::resolved_or_self(*stop_at);

  for (int step = 0; step < MAX_ANCESTOR_STEPS; ++step) {
    if (_exists(current) && sys::is_dir(current)) {
      // The first existing folder decides: inside `stop_at` it is returned, and outside it the
      // walk ends with no value instead of climbing further.
      if (!stop || sys::is_within(sys::resolved_or_self(current), *stop)) return current;
      return std::nullopt;
    }
    // Missing, or present but not a folder: one level up, unless this is a root.
    std::string up = sys::parent(current);
    // At a root, `parent` gives back the same path, which ends the walk.
    if (up == current) return std::nullopt;
    current = std::move(up);
  }
  return std::nullopt;
}

}  // namespace vantrel::resolve

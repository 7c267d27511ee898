// The client's mount roots, their My Drive and shared-drives folders, and the name variants
// every lookup shares. Reads the file system only; caches nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::resolve {

/// The mount roots in priority order, in the form found, no two with the same resolved form.
/// May be empty. Never fails.
std::vector<std::string> find_cloud_roots();

/// Where `find_cloud_roots` looks for mount roots on this platform, as the user can read it
/// (a pattern such as ".../GoogleDrive-*" for a folder's entries). Touches no file.
std::vector<std::string> mount_search_places();

/// With `--verbose`: a trace line per mount root, or where they were looked for when there is
/// none.
void trace_cloud_roots(const std::vector<std::string>& roots);

/// The My Drive folder of `cloud_root`. Throws VantrelError S2 when there is none.
std::string my_drive_path(std::string_view cloud_root);

/// The shared-drives folders of `cloud_root` (every name variant that is a folder), at most
/// three. Never fails.
std::vector<std::string> shared_drive_roots(std::string_view cloud_root);

/// `s`, then its NFC form, then its NFD form, later duplicates dropped.
std::vector<std::string> _norm_variants(std::string_view s);

/// The most paths a name expansion keeps after each name.
inline constexpr size_t MAX_JOINED_PATHS = 32;

/// The expansion of a chain of names below a root, one level per name, each name given as
/// its variants: for each path kept so far, in order, each variant of the next name, in
/// order, so that the first name's variants vary slowest; at most MAX_JOINED_PATHS paths are
/// kept after each name. `join(level, base, variant)` makes the path of `variant` below kept
/// path `base` (0 is the root) for name `level` and returns its index, or no value to keep
/// nothing (a duplicate). Returns the indices kept after the last name ({0} for no names).
template <class Join>
std::vector<size_t> expand_name_variants(std::span<const std::vector<std::string>> names,
                                         Join&& join) {
  std::vector<size_t> level{0};
  std::vector<size_t> next;
  for (size_t k = 0; k < names.size(); ++k) {
    next.clear();
    for (size_t base : level) {
      for (const std::string& variant : names[k]) {
        if (next.size() == MAX_JOINED_PATHS) break;
        if (std::optional<size_t> node = join(k, base, variant)) next.push_back(*node);
      }
      if (next.size() == MAX_JOINED_PATHS) break;
    }
    std::swap(level, next);
  }
  return level;
}

/// `root` joined with every combination of the name variants of `parts`, the first name's
/// variants varying slowest (`expand_name_variants`). `root` alone for
/// empty `parts`.
std::vector<std::string> _joinpath_variants(std::string_view root,
                                            const std::vector<std::string>& parts);

/// The S2 text for a machine without a mount.
std::string drive_not_mounted_message();

/// The user's home folder as the platform reports it.
std::string _home();

/// `_home()` joined with a relative path.
std::string home_path(std::string_view relative);

}  // namespace vantrel::resolve

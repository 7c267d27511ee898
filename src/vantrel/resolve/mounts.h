// The client's mount roots, their My Drive and shared-drives folders, name variants, and the
// comparison of paths that every lookup shares. Reads the file system only; caches nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::resolve {

/// The mount roots in priority order, in the form found, no two with the same resolved form.
/// May be empty. Never fails.
std::vector<std::string> find_cloud_roots();

/// The My Drive folder of `cloud_root`. Throws VantrelError S2 when there is none.
std::string my_drive_path(std::string_view cloud_root);

/// The shared-drives folders of `cloud_root` (every name variant that is a folder), at most
/// three. Never fails.
std::vector<std::string> shared_drive_roots(std::string_view cloud_root);

/// `s`, then its NFC form, then its NFD form, later duplicates dropped.
std::vector<std::string> _norm_variants(std::string_view s);

/// `root` joined with every combination of the name variants of `parts`, the first name's
/// variants varying slowest; at most 32 paths are kept after each name. `root` alone for
/// empty `parts`.
std::vector<std::string> _joinpath_variants(std::string_view root,
                                            const std::vector<std::string>& parts);

/// The S2 text for a machine without a mount.
std::string drive_not_mounted_message();

/// The user's home folder as the platform reports it.
std::string _home();

/// `_home()` joined with a relative path.
std::string _home_path(std::string_view relative);

/// The resolved form of `path` (links resolved as far as it exists), or `path` itself when
/// resolving fails.
std::string _resolved_or_self(std::string_view path);

/// Paths compared name by name; on Windows without regard to letter case.
bool _same_path(std::string_view a, std::string_view b);

/// `path` equals `ancestor` or lies below it, compared name by name as in `_same_path`.
bool _is_within(std::string_view path, std::string_view ancestor);

/// A key under which equal paths (in the sense of `_same_path`) compare equal as text.
std::string _path_key(std::string_view path);

}  // namespace vantrel::resolve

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

#include "vantrel/resolve/client_records.h"

namespace vantrel::resolve {

/// What a mount is: a stream root (holding My Drive's folder, the shared drives, the shortcut
/// targets) or a mirrored My Drive folder (My Drive itself).
using MountKind = PlaceKind;

/// One place where Drive is on this machine, and how it was found.
struct Mount {
  std::string path = {};  ///< in the form found
  MountKind kind = MountKind::stream_root;
  /// The account folder's name when a record or the place ties the mount to an account;
  /// empty when nothing does.
  std::string account = {};
  /// A record's source (a file and its row, a registry value), or the fixed place looked at.
  std::string source = {};
  bool recorded = false;  ///< found in the client's records, not at a fixed place

  bool is_mirror() const { return kind == MountKind::mirror_folder; }
};

/// What Linux under Windows found of the Windows side, when it was looked at.
struct WindowsSide {
  bool searched = false;       ///< the usual places held nothing and this runs under Windows
  bool drive_mounted = false;  ///< some Windows drive is mounted at all
  size_t drivefs_folders = 0;  ///< the Windows users' DriveFS folders found
};

/// The mounts in priority order, and the records passed over on the way.
struct MountSearch {
  std::vector<Mount> mounts;
  std::vector<SkippedRecord> skipped;
  WindowsSide windows;
};

/// The mounts: first the places the client's records name (`read_client_records`), then the
/// fixed places where the client puts them, in the form found, no two with the same resolved
/// form (the first stays). The roots database is read only where a mirror folder can matter:
/// with `every_record`, or when the fixed places hold fewer stream roots with a My Drive
/// folder of their own than there are accounts. When that finds none and this Linux runs
/// under Windows, the same from the Windows side: the Windows users' roots databases
/// (`read_windows_records`), then the Windows build's fixed places in each profile, then
/// each mounted letter D to Z whose root is a stream root. May be empty. Never fails.
MountSearch search_mounts(bool every_record = false);

/// The mounts of `search_mounts`.
std::vector<Mount> find_mounts();

/// Whether `mount`, one of `mounts`, may be a mount of the account folder `account` (empty: an
/// account not known): when it is tied to that account, or tied to none while that account has
/// no tied mount of its kind (an account has one stream root and at most one mirror folder).
bool may_belong(const std::vector<Mount>& mounts, const Mount& mount, std::string_view account);

/// The paths of the stream roots among `mounts`, in order.
std::vector<std::string> stream_root_paths(const std::vector<Mount>& mounts);

/// The paths of `find_mounts`.
std::vector<std::string> find_cloud_roots();

/// Whether the folder `path` holds one of a stream root's folders: a My Drive name, a
/// shared-drives name, the shortcut-target folder or an other-computers name. A folder that
/// holds none, found where a mount would be, is a mirrored My Drive.
bool holds_virtual_folders(std::string_view path);

/// Where `find_cloud_roots` looks for mount roots on this platform, as the user can read it
/// (a pattern such as ".../GoogleDrive-*" for a folder's entries). Touches no file.
std::vector<std::string> mount_search_places();

/// With `--verbose`: a trace line per mount (its kind, account and where it was found) and
/// per skipped record, or where mounts were looked for when there is none.
void trace_mounts(const MountSearch& search);

/// How a mount is described to the user: "ストリーミング" or "ミラー（マイドライブそのもの）",
/// the account when tied, and where it was found ("記録: " and the record, or "既定の場所" and
/// the place looked at when it is not the mount's own path).
std::string mount_description(const Mount& mount);

/// The My Drive folder of the stream root `cloud_root`: a folder of a My Drive name, or, only
/// where the root surely is a stream root (it holds the shortcut-target folder or a shared
/// drives folder), its first ordinary folder; else the folder `~/GoogleDrive` leads to.
/// Throws VantrelError S2 when there is none.
std::string my_drive_path(std::string_view cloud_root);

/// The My Drive folder of `mounts[index]`: a mirror folder itself; a stream root's own
/// (`my_drive_path`), else the mirror folder of the same account, or the only mirror folder
/// when the root is tied to no account. Throws VantrelError S2 when there is none.
std::string my_drive_of(const std::vector<Mount>& mounts, size_t index);

/// The shared-drives folders of `cloud_root` (every name variant that is a folder), at most
/// three. Never fails.
std::vector<std::string> shared_drive_roots(std::string_view cloud_root);

/// `s`, then its NFC form, then its NFD form, later duplicates dropped.
std::vector<std::string> _norm_variants(std::string_view s);

/// The most folders a name expansion keeps at one level: reached only where that many
/// folders exist, each one a form of the chain so far (a tree holding both forms of every
/// name, level after level).
inline constexpr size_t MAX_JOINED_PATHS = 32;

/// The matching of a chain of names below a root, level by level, each name given as its
/// variants (`_norm_variants`). Below each folder kept so far, in order, the variants of the
/// next name, in order: at an inner level, those that are folders are kept (when several
/// are, the folder's listing keeps those it holds under exactly that name: a file system that
/// ignores the normal form finds one entry under each); when none is, the name as written is
/// kept as a missing path, and below a missing path only the name as written follows. At the
/// last level every variant is kept. So the paths come in the order of all combinations, the
/// first name's variants varying slowest, less those below a missing folder but one, and the
/// work grows with the depth of the chain, not with its combinations.
///
/// `tree` makes and tests the paths: `tree.join(level, base, variant)` makes the path of
/// `variant` below path `base` (0 is the root) for name `level` and returns its index, or no
/// value to keep nothing (a duplicate); `tree.is_dir(index)` tells whether a path made at an
/// inner level is a folder (never asked of a path below a missing one);
/// `tree.lists(base, name)` whether the folder `base` lists an entry of exactly that name, no
/// value when it cannot be listed. Returns the indices kept after the last name ({0} for no
/// names).
template <class Tree>
std::vector<size_t> expand_name_variants(std::span<const std::vector<std::string>> names,
                                         Tree& tree) {
  struct Kept {
    size_t index;
    bool present;  // false: a missing path, below which only the names as written follow
  };
  std::vector<Kept> level{{0, true}};
  std::vector<Kept> next;
  std::vector<std::pair<size_t, const std::string*>> folders;
  for (size_t k = 0; k < names.size(); ++k) {
    const bool inner = k + 1 < names.size();
    next.clear();
    size_t kept_folders = 0;
    for (const Kept& base : level) {
      if (!base.present) {
        if (std::optional<size_t> node = tree.join(k, base.index, names[k].front())) {
          next.push_back({*node, false});
        }
        continue;
      }
      if (!inner) {
        for (const std::string& variant : names[k]) {
          if (std::optional<size_t> node = tree.join(k, base.index, variant)) {
            next.push_back({*node, true});
          }
        }
        continue;
      }
      folders.clear();
      std::optional<size_t> as_written;
      for (const std::string& variant : names[k]) {
        const std::optional<size_t> node = tree.join(k, base.index, variant);
        if (!node) continue;
        if (!as_written) as_written = node;
        if (tree.is_dir(*node)) folders.emplace_back(*node, &variant);
      }
      if (folders.size() > 1) {
        std::vector<std::pair<size_t, const std::string*>> listed;
        for (const auto& folder : folders) {
          if (tree.lists(base.index, *folder.second).value_or(false)) listed.push_back(folder);
        }
        if (!listed.empty()) folders.swap(listed);
      }
      if (folders.empty() && as_written) next.push_back({*as_written, false});
      for (const auto& folder : folders) {
        if (kept_folders == MAX_JOINED_PATHS) break;
        next.push_back({folder.first, true});
        ++kept_folders;
      }
    }
    std::swap(level, next);
  }
  std::vector<size_t> out;
  out.reserve(level.size());
  for (const Kept& kept : level) out.push_back(kept.index);
  return out;
}

/// The paths below `root` that the chain of names `parts` may take on disk, as
/// `expand_name_variants` matches them (the root always counts as present). `root` alone for
/// empty `parts`. Reads the file system: folders are tested, and listed where several forms
/// of a name answer.
std::vector<std::string> _joinpath_variants(std::string_view root,
                                            const std::vector<std::string>& parts);

/// The S2 text for a machine where `search` found no mount; under Windows it says what is
/// missing there and the command that mounts the letter (one the records name, else G:).
std::string drive_not_mounted_message(const MountSearch& search);

/// The user's home folder as the platform reports it.
std::string _home();

/// `_home()` joined with a relative path.
std::string home_path(std::string_view relative);

}  // namespace vantrel::resolve

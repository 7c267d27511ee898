// Small probes on candidate paths shared by the item lookups. They only read the file system
// and never fail: an operating-system error counts as absent or leaves a path unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::resolve {

/// The most paths a walk up from a missing candidate examines.
inline constexpr int MAX_ANCESTOR_STEPS = 64;

/// True when `path` exists with links followed, or is itself a link (a dangling link counts).
bool _exists(std::string_view path);

/// For a regular file with `is_folder` false, the folder holding it (the link's own folder,
/// not its target's); then the resolved form when the path exists, else the path unchanged.
std::string _finalize_path(std::string_view path, bool is_folder);

/// Where an item reached through a Drive shortcut would lie under `cloud_root`: the name
/// variants of `item_id` in the root's shortcut-target folder. Touches no file.
std::vector<std::string> shortcut_candidates(std::string_view cloud_root, std::string_view item_id);

/// The nearest existing folder at or above `path`, walking up at most MAX_ANCESTOR_STEPS
/// steps; with `stop_at`, only a folder whose resolved form lies inside the resolved `stop_at`
/// counts, and the first folder outside it ends the walk with no value. The path returned is
/// the one reached by walking up, not resolved.
std::optional<std::string> nearest_existing_ancestor(
    std::string_view path, std::optional<std::string_view> stop_at = std::nullopt);

}  // namespace vantrel::resolve

// The later item stages: the shortcut-target folders, and on macOS the walk over the mounts
// reading each entry's item-id attribute itself (no program is started).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/result.h"

namespace vantrel::resolve {

/// The item in the mount roots' shortcut-target folders: the first existing candidate per
/// root; several roots give the S3 note. Never fails.
std::optional<ResolveResult> resolve_via_shortcut(const std::vector<std::string>& cloud_roots,
                                                  std::string_view item_id);

/// Limits of one walk.
struct WalkOptions {
  int max_entries = 50000;
  double timeout_sec = 3.0;
  bool include_shared = false;
};

/// macOS: walks the mount roots for an entry whose item-id attribute, read in the process and
/// trimmed, equals `item_id`. No value on other platforms, at the entry limit, or when nothing
/// matches; entries whose attribute is absent or cannot be read are passed over. Throws
/// VantrelError S11 when the time limit has passed on reaching a directory, and
/// std::runtime_error when an attribute value is not UTF-8 text.
std::optional<ResolveResult> resolve_via_xattr_walk(const std::vector<std::string>& cloud_roots,
                                                    std::string_view item_id,
                                                    const WalkOptions& options = {});

}  // namespace vantrel::resolve

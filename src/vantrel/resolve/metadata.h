// The first item stage: the client's metadata databases, read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/result.h"

namespace vantrel::resolve {

/// The metadata databases one level below the client's DriveFS folder, newest first; may be
/// empty. Never fails.
std::vector<std::string> find_metadata_dbs();

/// Looks `item_id` up in every database and returns the first existing local path, or with
/// `allow_parent_fallback` the nearest existing folder above a missing one; no value when
/// nothing is found. Throws VantrelError S8 for a deleted item, S9 when no database answered.
std::optional<ResolveResult> resolve_via_metadata(const std::vector<std::string>& cloud_roots,
                                                  std::string_view item_id,
                                                  bool allow_parent_fallback = true);

}  // namespace vantrel::resolve

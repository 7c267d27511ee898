// Comparing paths as paths: name by name, and on Windows without regard to letter case.
// Reads the file system only in `resolved_or_self`; nothing here throws.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// The resolved form of `path` (links resolved as far as it exists), or `path` itself when
/// resolving fails.
std::string resolved_or_self(std::string_view path);

/// Paths compared name by name; on Windows without regard to letter case.
bool same_path(std::string_view a, std::string_view b);

/// `path` equals `ancestor` or lies below it, compared name by name as in `same_path`.
bool is_within(std::string_view path, std::string_view ancestor);

/// A key under which equal paths (in the sense of `same_path`) compare equal as text.
std::string path_key(std::string_view path);

}  // namespace vantrel::sys

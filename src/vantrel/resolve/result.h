// The answer of a lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::resolve {

/// Which lookup found a path.
inline constexpr std::string_view SOURCE_MY_DRIVE = "my_drive";
inline constexpr std::string_view SOURCE_METADATA = "metadata";
inline constexpr std::string_view SOURCE_SHARED = "shared";
inline constexpr std::string_view SOURCE_SHORTCUT = "shortcut";
inline constexpr std::string_view SOURCE_PARENT_FALLBACK = "parent_fallback";
inline constexpr std::string_view SOURCE_XATTR = "xattr";

/// A local path found for an address: built once with all its fields, then only read.
struct ResolveResult {
  std::string path;                    ///< the local path to open, found on disk
  std::optional<std::string> item_id;  ///< the id looked up; none for My Drive
  bool is_my_drive_root = false;
  std::string source;               ///< one of the SOURCE_* values
  std::optional<std::string> note;  ///< a remark printed before the path
};

/// The S3 note: several distinct matches, the first taken.
std::string ambiguous_note(std::string_view chosen_path, size_t others);

}  // namespace vantrel::resolve

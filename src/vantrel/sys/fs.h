// File-system queries on UTF-8 path texts. Nothing here writes, and no query throws:
// an operating-system error counts as "no" (absent, not a folder, no entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sys {

/// UTF-8 text to a native path, and back. The only two places that convert. On Windows they
/// throw std::filesystem_error for text that is not UTF-8 and for a name holding an unpaired
/// surrogate (NTFS allows them); nothing below throws for either: such a text names no file
/// for the queries, a listing leaves such a name out, and the text operations (`join`,
/// `parent`, `filename`, `components`) read each invalid sequence as U+FFFD.
std::filesystem::path to_path(std::string_view utf8);
std::string from_path(const std::filesystem::path& path);

/// The two conversions for the queries: no value where the text names no file, or where the
/// name has no text (Windows only). A path must convert back to the same text to count, and
/// a text holding a NUL names no file (the system would read it only up to the NUL).
std::optional<std::filesystem::path> to_path_checked(std::string_view utf8);
std::optional<std::string> from_path_checked(const std::filesystem::path& path);

/// `base` joined with `name`, one separator between them; an empty name leaves `base`
/// unchanged, an absolute name replaces it.
std::string join(std::string_view base, std::string_view name);

/// The path without its last name ("." for a bare name, the root for a root).
std::string parent(std::string_view path);

/// The last name of the path (empty for a root).
std::string filename(std::string_view path);

/// The names of a path, root first ("/" for an absolute POSIX path; "C:" then "\" for a
/// Windows one, whichever separator it was written with).
std::vector<std::string> components(std::string_view path);

/// The root folder of a drive letter in the platform's form: "G:\" on Windows, "G:/"
/// elsewhere (where it is an ordinary relative name).
std::string drive_root(char letter);

bool exists(std::string_view path);         ///< follows links
bool is_symlink(std::string_view path);     ///< the path itself is a link
bool is_dir(std::string_view path);         ///< follows links
bool is_regular_file(std::string_view path);  ///< follows links

/// Absolute form with every link resolved as far as the path exists, the missing rest
/// appended; no value when resolving fails.
std::optional<std::string> resolved(std::string_view path);

/// Modification time in nanoseconds since the Unix epoch; no value when unreadable.
std::optional<std::int64_t> mtime_ns(std::string_view path);

/// The whole content of a regular file of at most `max_bytes` bytes; no value when it cannot
/// be read or is larger.
std::optional<std::string> read_small_file(std::string_view path, std::size_t max_bytes);

/// One entry of a folder listing.
struct DirEntry {
  std::string name;
  bool is_dir = false;      ///< a folder, or a link to one
  bool is_symlink = false;  ///< the entry itself is a link
  bool is_regular = false;  ///< a regular file, or a link to one
};

/// The folder's entries in the order the platform yields them; no value when it cannot
/// be listed. Entries whose type cannot be read are reported as neither folder nor file.
std::optional<std::vector<DirEntry>> list_dir(std::string_view path);

}  // namespace vantrel::sys

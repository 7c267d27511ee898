// Folder listings through std::filesystem, whose Windows implementation converts the UTF-16
// names; a name with no text (an unpaired surrogate) is left out.
#include <system_error>

#include "vantrel/sys/fs.h"

namespace fs = std::filesystem;

namespace vantrel::sys {

std::optional<std::vector<DirEntry>> list_dir(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  if (!native) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(*native, ec);
  if (ec) return std::nullopt;
  std::vector<DirEntry> out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // A name with no text cannot be compared with any: leave it out.
    std::optional<std::string> name = from_path_checked(it->path().filename());
    if (!name) continue;
    DirEntry entry;
    entry.name = std::move(*name);
    std::error_code type_ec;
    entry.is_symlink = it->is_symlink(type_ec);
    entry.is_dir = it->is_directory(type_ec);
    entry.is_regular = it->is_regular_file(type_ec);
    out.push_back(std::move(entry));
  }
  if (ec) return out.empty() ? std::nullopt : std::optional(std::move(out));
  return out;
}


}  // namespace vantrel::sys

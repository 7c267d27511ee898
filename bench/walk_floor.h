// The floor the attribute walk is measured against: a bare loop over a tree, listing each
// folder with readdir and reading one attribute per entry with a single getxattr into a fixed
// buffer, entering folders (not links) depth first. No skip set, no limits, no Drive logic.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

namespace vantrel::bench {

/// Walks the tree below `root` and returns the number of entries examined; `hits` counts
/// those whose attribute `name` ("user." included) could be read.
inline long walk_floor(const std::string& root, const char* name, long& hits) {
  long entries = 0;
  std::vector<std::string> pending{root};
  char value[256];
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) continue;
    while (const dirent* entry = ::readdir(stream)) {
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      std::string path = dir + "/" + n;
      ++entries;
      if (::getxattr(path.c_str(), name, value, sizeof value) >= 0) ++hits;
      if (entry->d_type == DT_DIR) pending.push_back(std::move(path));
    }
    ::closedir(stream);
  }
  return entries;
}

}  // namespace vantrel::bench

#include "support/snapshot.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

// FNV-1a over the bytes: enough to tell a changed fixture file from an unchanged one.
std::uint64_t _checksum(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t hash = 1469598103934665603ULL;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    hash = (hash ^ static_cast<unsigned char>(*it)) * 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::map<std::string, std::string> tree_snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[relative] = "link -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[relative] = "dir";
    } else {
      // In nanoseconds: libc++ counts file times in a 128-bit type that to_string does not take.
      const auto mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             it->last_write_time().time_since_epoch())
                             .count();
      out[relative] = "file " + std::to_string(it->file_size()) + " " + std::to_string(mtime) +
                      " " + std::to_string(_checksum(it->path()));
    }
  }
  return out;
}

}  // namespace vantrel::testing

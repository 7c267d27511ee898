// Folder listings through readdir: the walk lists every folder of a mount, and the types come
// with the names (d_type), so a plain entry costs no call of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "vantrel/sys/fs.h"

namespace vantrel::sys {

namespace {

bool _is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The entry's type from the listing, asked of the file system where the listing does not
// say (DT_UNKNOWN: some network and FUSE file systems). DT_UNKNOWN stays when both fail.
unsigned char _type(int dir_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat st {};
  if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISREG(st.st_mode)) return DT_REG;
  return DT_UNKNOWN;  // a device, a pipe or a socket: neither folder nor file
}

}  // namespace

std::optional<std::vector<DirEntry>> list_dir(std::string_view path) {
  if (!to_path_checked(path)) return std::nullopt;
  const std::string dir(path);
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  const int dir_fd = ::dirfd(stream);
  std::vector<DirEntry> out;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(stream);
    if (found == nullptr) {
      error = errno;
      break;
    }
    if (_is_dot_or_dot_dot(found->d_name)) continue;
    DirEntry entry;
    entry.name = found->d_name;
    const unsigned char type = _type(dir_fd, *found);
    entry.is_symlink = type == DT_LNK;
    if (entry.is_symlink) {
      // What the link leads to; a broken link is neither.
      struct stat st {};
      if (::fstatat(dir_fd, found->d_name, &st, 0) == 0) {
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.is_regular = S_ISREG(st.st_mode);
      }
    } else {
      entry.is_dir = type == DT_DIR;
      entry.is_regular = type == DT_REG;
    }
    out.push_back(std::move(entry));
  }
  ::closedir(stream);
  // A listing cut short by an error keeps what it read.
  if (error != 0 && out.empty()) return std::nullopt;
  return out;
}

}  // namespace vantrel::sys

// The POSIX side of the SQLite handle: a FIFO (or a socket, or a device) in a database's place,
// or in that of its -wal, -shm or -journal file, is never opened for good. Opening a FIFO
// to read waits for a writer, for ever: every file SQLite opens goes through `_open_no_wait`,
// which opens without waiting and keeps only regular files and folders (SQLite opens folders
// to flush them), decided on the opened descriptor, so that a file swapped in after a check
// is caught too.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vantrel/sys/sqlite_db.h"

namespace vantrel::sys {

namespace {

int _open_no_wait(const char* path, int flags, int mode) {
  const int fd = ::open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  // Reads of a regular file never wait anyway; the descriptor is left as SQLite asked.
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

void _guard_sqlite_opens() {
  static bool guarded = false;
  if (guarded) return;
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (vfs != nullptr && vfs->iVersion >= 3 && vfs->xSetSystemCall != nullptr) {
    guarded = vfs->xSetSystemCall(
                  vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&_open_no_wait)) == SQLITE_OK;
  }
}

std::optional<std::string> _read_file_head(std::string_view path, size_t size) {
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> head;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    head = std::move(bytes);
  }
  ::close(fd);
  return head;
}

}  // namespace vantrel::sys

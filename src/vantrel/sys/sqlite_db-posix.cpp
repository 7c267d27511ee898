// The POSIX side of the SQLite handle: a FIFO (or a socket, or a device) in a database's place,
// or in that of its -wal, -shm or -journal file, is never opened for good. Opening a FIFO
// to read waits for a writer, for ever: every file SQLite opens goes through `_open_no_wait`,
// which opens without waiting and keeps only regular files and folders (SQLite opens folders
// to flush them), decided on the opened descriptor, so that a file swapped in after a check
// is caught too.
//
// It also holds the reading of databases whose shared memory cannot be mapped (a Windows drive
// seen from Linux under Windows, across the virtual machine's boundary): `_no_shared_memory_vfs`.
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

// ---- The reading without shared memory -------------------------------------------------------
//
// A VFS that delegates to the default one, except that:
// - every file is opened read-only, whatever SQLite asks (the -wal file is otherwise opened
//   read-write), and no file is ever created or deleted;
// - its files take no lock (xLock and xUnlock do nothing, xCheckReservedLock says none is
//   held), so that nothing the client does can meet a lock of ours;
// - its shared memory is never opened: xShmMap answers SQLITE_READONLY_CANTINIT ("it exists
//   but cannot be trusted"), upon which SQLite reads the WAL's committed frames into the
//   heap itself and checks them, for each read transaction; xShmLock grants every lock, as
//   no other process shares this heap copy.
// So a WAL database reads as its writer last committed it, and every file stays as it was.

constexpr const char* kNoSharedMemoryVfs = "vantrel-no-shm";

struct ShimFile {
  sqlite3_file base;   // its pMethods: kShimMethods once the real file is open
  sqlite3_file* real;  // the default VFS's file, in the memory right after this struct
};

sqlite3_vfs* _real_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
sqlite3_file* _real(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

int _shim_close(sqlite3_file* file) {
  sqlite3_file* real = _real(file);
  return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}
int _shim_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = _real(file);
  return real->pMethods->xRead(real, buffer, amount, offset);
}
int _shim_write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int _shim_truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int _shim_sync(sqlite3_file*, int) { return SQLITE_OK; }
int _shim_file_size(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = _real(file);
  return real->pMethods->xFileSize(real, size);
}
int _shim_lock(sqlite3_file*, int) { return SQLITE_OK; }
int _shim_unlock(sqlite3_file*, int) { return SQLITE_OK; }
int _shim_check_reserved_lock(sqlite3_file*, int* held) {
  *held = 0;
  return SQLITE_OK;
}
int _shim_file_control(sqlite3_file* file, int op, void* arg) {
  sqlite3_file* real = _real(file);
  return real->pMethods->xFileControl(real, op, arg);
}
int _shim_sector_size(sqlite3_file* file) {
  sqlite3_file* real = _real(file);
  return real->pMethods->xSectorSize(real);
}
int _shim_device_characteristics(sqlite3_file* file) {
  sqlite3_file* real = _real(file);
  return real->pMethods->xDeviceCharacteristics(real);
}
int _shim_shm_map(sqlite3_file*, int, int, int, void volatile** page) {
  *page = nullptr;
  return SQLITE_READONLY_CANTINIT;
}
int _shim_shm_lock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
void _shim_shm_barrier(sqlite3_file*) {}
int _shim_shm_unmap(sqlite3_file*, int) { return SQLITE_OK; }

// Version 2: the shared-memory methods, which SQLite needs to read a WAL database at all; no
// xFetch, so no file is memory-mapped either.
const sqlite3_io_methods kShimMethods = {
    2,
    _shim_close,
    _shim_read,
    _shim_write,
    _shim_truncate,
    _shim_sync,
    _shim_file_size,
    _shim_lock,
    _shim_unlock,
    _shim_check_reserved_lock,
    _shim_file_control,
    _shim_sector_size,
    _shim_device_characteristics,
    _shim_shm_map,
    _shim_shm_lock,
    _shim_shm_barrier,
    _shim_shm_unmap,
    nullptr,
    nullptr,
};

int _shim_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->base.pMethods = nullptr;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  // A file that is not there is never made, and none is opened for writing.
  flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE |
             SQLITE_OPEN_EXCLUSIVE);
  flags |= SQLITE_OPEN_READONLY;
  if (name == nullptr) return SQLITE_CANTOPEN;  // a temporary file: nothing to write one for
  const int rc = _real_vfs(vfs)->xOpen(_real_vfs(vfs), name, shim->real, flags, out_flags);
  if (rc == SQLITE_OK) shim->base.pMethods = &kShimMethods;
  return rc;
}
int _shim_delete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
int _shim_access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return _real_vfs(vfs)->xAccess(_real_vfs(vfs), name, flags, result);
}
int _shim_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return _real_vfs(vfs)->xFullPathname(_real_vfs(vfs), name, size, out);
}
void* _shim_dl_open(sqlite3_vfs*, const char*) { return nullptr; }
void _shim_dl_error(sqlite3_vfs*, int size, char* out) {
  if (size > 0) out[0] = '\0';
}
void (*_shim_dl_sym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void _shim_dl_close(sqlite3_vfs*, void*) {}
int _shim_randomness(sqlite3_vfs* vfs, int size, char* out) {
  return _real_vfs(vfs)->xRandomness(_real_vfs(vfs), size, out);
}
int _shim_sleep(sqlite3_vfs* vfs, int microseconds) {
  return _real_vfs(vfs)->xSleep(_real_vfs(vfs), microseconds);
}
int _shim_current_time(sqlite3_vfs* vfs, double* now) {
  return _real_vfs(vfs)->xCurrentTime(_real_vfs(vfs), now);
}
int _shim_last_error(sqlite3_vfs* vfs, int size, char* out) {
  return _real_vfs(vfs)->xGetLastError(_real_vfs(vfs), size, out);
}

}  // namespace

const char* _no_shared_memory_vfs() {
  static const char* const name = []() -> const char* {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (real == nullptr) return nullptr;
    static sqlite3_vfs vfs = {};
    vfs.iVersion = 1;
    vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = kNoSharedMemoryVfs;
    vfs.pAppData = real;
    vfs.xOpen = _shim_open;
    vfs.xDelete = _shim_delete;
    vfs.xAccess = _shim_access;
    vfs.xFullPathname = _shim_full_pathname;
    vfs.xDlOpen = _shim_dl_open;
    vfs.xDlError = _shim_dl_error;
    vfs.xDlSym = _shim_dl_sym;
    vfs.xDlClose = _shim_dl_close;
    vfs.xRandomness = _shim_randomness;
    vfs.xSleep = _shim_sleep;
    vfs.xCurrentTime = _shim_current_time;
    vfs.xGetLastError = _shim_last_error;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kNoSharedMemoryVfs : nullptr;
  }();
  return name;
}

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

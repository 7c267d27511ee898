// The Windows side of the SQLite handle: files are opened as they are (a named pipe cannot
// stand in a folder's place there), and the head of a file is read through the standard
// library.
#include <fstream>

#include "vantrel/sys/fs.h"
#include "vantrel/sys/sqlite_db.h"

namespace vantrel::sys {

void _guard_sqlite_opens() {}

// Windows maps its own drives' files as it shares them: the usual open serves.
const char* _no_shared_memory_vfs() { return nullptr; }

std::optional<std::string> _read_file_head(std::string_view path, size_t size) {
  if (!sys::is_regular_file(path)) return std::nullopt;
  std::ifstream in(sys::to_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace vantrel::sys

#include <stdint.h>
#include <sys/types.h>

#include <cerrno>

#include "vantrel/sys/xattr.h"

// <sys/xattr.h>, declared here as macOS has it since 10.4: the headers the cross-build
// compiles against do not carry that file, and libSystem exports the function.
extern "C" ssize_t getxattr(const char* path, const char* name, void* value, size_t size,
                            uint32_t position, int options);

namespace vantrel::sys {

namespace {

bool _is_absent(int error) {
  // EOPNOTSUPP equals ENOTSUP in some compilation modes, so no switch over both.
  return error == ENOATTR || error == ENODATA || error == ENOENT || error == ENOTDIR ||
         error == EACCES || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

XattrRead read_xattr(const std::string& path, std::string_view name) {
  const std::string attribute(name);
  // Options 0: links are followed; position 0: the whole value.
  return read_sized_attribute(
      [&](void* buffer, size_t size) -> long long {
        return ::getxattr(path.c_str(), attribute.c_str(), buffer, size, 0, 0);
      },
      _is_absent);
}

}  // namespace vantrel::sys

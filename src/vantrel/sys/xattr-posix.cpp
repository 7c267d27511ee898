#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

#include "vantrel/sys/xattr.h"

namespace vantrel::sys {

namespace {

bool _is_absent(int error) {
  switch (error) {
    case ENODATA:  // no such attribute
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENOTSUP:  // also EOPNOTSUPP
      return true;
    default:
      return false;
  }
}

}  // namespace

XattrRead read_xattr(const std::string& path, std::string_view name) {
  const std::string full_name = "user." + std::string(name);
  return read_sized_attribute(
      [&](void* buffer, size_t size) -> long long {
        return ::getxattr(path.c_str(), full_name.c_str(), buffer, size);
      },
      _is_absent);
}

}  // namespace vantrel::sys

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

#include "vantrel/sys/xattr.h"

namespace vantrel::sys {

namespace {

// A value that changes size between asking its size and reading it is asked again; one that
// keeps changing is given up on.
constexpr int kReadAttempts = 8;

XattrRead _not_read(int error) {
  switch (error) {
    case ENODATA:  // no such attribute
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENOTSUP:  // also EOPNOTSUPP
      return {.status = XattrStatus::absent, .value = {}, .error = error};
    default:
      return {.status = XattrStatus::failed, .value = {}, .error = error};
  }
}

}  // namespace

XattrRead read_xattr(const std::string& path, std::string_view name) {
  const std::string full_name = "user." + std::string(name);
  std::string value;
  for (int attempt = 0; attempt < kReadAttempts;) {
    const ssize_t size = ::getxattr(path.c_str(), full_name.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      return _not_read(errno);
    }
    value.resize(static_cast<size_t>(size));
    if (size == 0) return {.status = XattrStatus::value, .value = {}, .error = 0};
    const ssize_t got = ::getxattr(path.c_str(), full_name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return {.status = XattrStatus::value, .value = std::move(value), .error = 0};
    }
    if (errno == EINTR) continue;
    if (errno != ERANGE) return _not_read(errno);
    ++attempt;  // grew since its size was asked
  }
  return {.status = XattrStatus::failed, .value = {}, .error = ERANGE};
}

}  // namespace vantrel::sys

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

// A value that changes size between asking its size and reading it is asked again; one that
// keeps changing is given up on.
constexpr int kReadAttempts = 8;

XattrRead _not_read(int error) {
  // EOPNOTSUPP equals ENOTSUP in some compilation modes, so no switch over both.
  const bool absent = error == ENOATTR || error == ENODATA || error == ENOENT ||
                      error == ENOTDIR || error == EACCES || error == EPERM ||
                      error == ENOTSUP || error == EOPNOTSUPP;
  return {.status = absent ? XattrStatus::absent : XattrStatus::failed, .value = {}, .error = error};
}

}  // namespace

XattrRead read_xattr(const std::string& path, std::string_view name) {
  const std::string attribute(name);
  std::string value;
  // Options 0: links are followed; position 0: the whole value.
  for (int attempt = 0; attempt < kReadAttempts;) {
    const ssize_t size = ::getxattr(path.c_str(), attribute.c_str(), nullptr, 0, 0, 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      return _not_read(errno);
    }
    value.resize(static_cast<size_t>(size));
    if (size == 0) return {.status = XattrStatus::value, .value = {}, .error = 0};
    const ssize_t got =
        ::getxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0, 0);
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

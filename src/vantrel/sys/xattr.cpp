#include "vantrel/sys/xattr.h"

#include <cerrno>

namespace vantrel::sys {

namespace {

// A value that changes size between asking its size and reading it is asked again; one that
// keeps changing is given up on.
constexpr int kReadAttempts = 8;

XattrRead _not_read(int error, bool (*is_absent)(int)) {
  return {.status = is_absent(error) ? XattrStatus::absent : XattrStatus::failed,
          .value = {},
          .error = error};
}

}  // namespace

XattrRead read_sized_attribute(const std::function<long long(void*, size_t)>& get,
                               bool (*is_absent)(int)) {
  std::string value;
  for (int attempt = 0; attempt < kReadAttempts;) {
    const long long size = get(nullptr, 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      return _not_read(errno, is_absent);
    }
    value.resize(static_cast<size_t>(size));
    if (size == 0) return {.status = XattrStatus::value, .value = {}, .error = 0};
    const long long got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return {.status = XattrStatus::value, .value = std::move(value), .error = 0};
    }
    if (errno == EINTR) continue;
    if (errno != ERANGE) return _not_read(errno, is_absent);
    ++attempt;  // grew since its size was asked
  }
  return {.status = XattrStatus::failed, .value = {}, .error = ERANGE};
}

}  // namespace vantrel::sys

// Linux and the BSDs: attributes in the "user." namespace, as sys::read_xattr reads them.
#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

#include "support/xattr_fixture.h"

namespace vantrel::testing {

int set_xattr(const std::string& path, std::string_view name, std::string_view value) {
  const std::string full_name = "user." + std::string(name);
  return ::setxattr(path.c_str(), full_name.c_str(), value.data(), value.size(), 0) == 0 ? 0
                                                                                          : errno;
}

int no_attribute_error() { return ENODATA; }

}  // namespace vantrel::testing

// macOS: the attribute's own name; options 0 follow links.
#include <stdint.h>
#include <sys/types.h>

#include <cerrno>

#include "support/xattr_fixture.h"

// From <sys/xattr.h>, which the cross-build's headers lack (as in sys/xattr-macos.cpp).
extern "C" int setxattr(const char* path, const char* name, const void* value, size_t size,
                        uint32_t position, int options);

namespace vantrel::testing {

int set_xattr(const std::string& path, std::string_view name, std::string_view value) {
  const std::string attribute(name);
  return ::setxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0, 0) == 0
             ? 0
             : errno;
}

int no_attribute_error() { return ENOATTR; }

}  // namespace vantrel::testing

#include <cerrno>

#include "support/xattr_fixture.h"

namespace vantrel::testing {

int set_xattr(const std::string&, std::string_view, std::string_view) { return ENOTSUP; }

int no_attribute_error() { return 0; }

}  // namespace vantrel::testing

#include "vantrel/sys/xattr.h"

namespace vantrel::sys {

// NTFS has no attributes of this kind (its alternate data streams are another thing).
XattrRead read_xattr(const std::string&, std::string_view) {
  return {.status = XattrStatus::absent, .value = {}, .error = 0};
}

}  // namespace vantrel::sys

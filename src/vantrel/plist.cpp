#include "vantrel/plist.h"

namespace vantrel::plist {

std::optional<PlistValue> parse_plist(std::string_view bytes) {
  static_cast<void>(bytes);
  return std::nullopt;
}

}  // namespace vantrel::plist

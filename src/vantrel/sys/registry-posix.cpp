#include "vantrel/sys/registry.h"

namespace vantrel::sys {

// No registry outside Windows.
std::optional<std::string> read_registry_text(RegistryRoot, std::string_view, std::string_view) {
  return std::nullopt;
}

}  // namespace vantrel::sys

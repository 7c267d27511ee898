#include "vantrel/resolve/metadata.h"

namespace vantrel::resolve {

std::vector<std::string> find_metadata_dbs() { return {}; }

std::optional<ResolveResult> resolve_via_metadata(const std::vector<std::string>&,
                                                  std::string_view, bool) {
  return std::nullopt;
}

}  // namespace vantrel::resolve

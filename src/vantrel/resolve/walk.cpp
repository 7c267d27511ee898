#include "vantrel/resolve/walk.h"

namespace vantrel::resolve {

std::optional<ResolveResult> resolve_via_shortcut(const std::vector<std::string>&,
                                                  std::string_view) {
  return std::nullopt;
}

std::optional<ResolveResult> resolve_via_xattr_walk(const std::vector<std::string>&,
                                                    std::string_view, const WalkOptions&) {
  return std::nullopt;
}

}  // namespace vantrel::resolve

#include "vantrel/sys/path_compare.h"

#include <algorithm>
#include <vector>

#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::sys {

namespace {

std::vector<std::string> _name_keys(std::string_view path) {
  std::vector<std::string> names = components(path);
  if constexpr (kPlatform == Platform::windows) {
    for (std::string& name : names) name = to_upper_simple(name);
  }
  return names;
}

}  // namespace

std::string resolved_or_self(std::string_view path) {
  return resolved(path).value_or(std::string(path));
}

bool same_path(std::string_view a, std::string_view b) { return _name_keys(a) == _name_keys(b); }

bool is_within(std::string_view path, std::string_view ancestor) {
  const std::vector<std::string> inner = _name_keys(path);
  const std::vector<std::string> outer = _name_keys(ancestor);
  return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

std::string path_key(std::string_view path) {
  std::string key;
  for (const std::string& name : _name_keys(path)) {
    key += name;
    key += '\0';
  }
  return key;
}

}  // namespace vantrel::sys

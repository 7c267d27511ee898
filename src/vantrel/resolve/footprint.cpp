#include "vantrel/resolve/footprint.h"

#include <algorithm>

namespace vantrel::resolve {

bool is_item_id(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool is_skip_dir_name(std::string_view name) {
  return std::find(SKIP_DIR_NAMES.begin(), SKIP_DIR_NAMES.end(), name) != SKIP_DIR_NAMES.end();
}

bool is_shared_dir_name(std::string_view name) {
  return std::find(SHARED_DIR_NAMES.begin(), SHARED_DIR_NAMES.end(), name) !=
         SHARED_DIR_NAMES.end();
}

}  // namespace vantrel::resolve

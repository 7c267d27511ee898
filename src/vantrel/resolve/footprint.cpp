/*
 * Answers whether a text has an item id's form or is one of the footprint's fixed folder names.
 * Each name test is an exact byte comparison with no normalisation, so a composed and a decomposed
 * spelling both match only because both are listed.
 */
#include "vantrel/resolve/footprint.h"

#include <algorithm>

namespace vantrel::resolve {

// Only ASCII bytes pass, so any byte of a multi-byte UTF-8 character fails and a localised folder
// name is never taken for an id.
bool is_item_id(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

namespace {

template <size_t N>
bool _is_member(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool is_skip_dir_name(std::string_view name) { return _is_member(SKIP_DIR_NAMES, name); }

bool is_shared_dir_name(std::string_view name) { return _is_member(SHARED_DIR_NAMES, name); }

bool is_my_drive_name(std::string_view name) { return _is_member(MY_DRIVE_NAMES, name); }

bool is_other_computers_name(std::string_view name) {
  return _is_member(OTHER_COMPUTERS_NAMES, name);
}

}  // namespace vantrel::resolve

// Unicode normalisation and case folding. Text that is not valid UTF-8 comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

std::string to_nfc(std::string_view s);  ///< canonical composition (NFC)
std::string to_nfd(std::string_view s);  ///< canonical decomposition (NFD)

/// Whether `s` is its own canonical decomposition (`to_nfd(s) == s`), told from its code
/// points without building the form where the platform allows; true for text that is not
/// valid UTF-8, which `to_nfd` leaves as it is.
bool is_nfd(std::string_view s);

/// Simple upper-case mapping per code point, the way Windows compares names.
std::string to_upper_simple(std::string_view s);

}  // namespace vantrel::sys

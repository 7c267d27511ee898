// UTF-8 ⇄ UTF-16 for the wide Windows APIs. Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD. Never throws for bad input.
std::wstring widen(std::string_view utf8);

/// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

}  // namespace vantrel::sys

// UTF-8 ⇄ UTF-16 for the wide Windows APIs, and the small helpers the Windows sources share.
// Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD. Never throws for bad input.
std::wstring widen(std::string_view utf8);

/// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

/// The system's message for the error code `error` (a GetLastError value) in UTF-8, in the
/// user's language, without the line break that ends it; "error N" when there is none.
std::string system_message(unsigned long error);

/// When the process of the handle `process` (one opened with at least
/// PROCESS_QUERY_LIMITED_INFORMATION) was created, as a FILETIME value (100 ns steps since
/// 1601); 0 when the system does not say.
unsigned long long process_created(void* process);

}  // namespace vantrel::sys

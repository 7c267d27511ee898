#include <windows.h>

#include "vantrel/sys/registry.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

std::optional<std::string> read_registry_text(RegistryRoot root, std::string_view key,
                                              std::string_view name) {
  const HKEY hive = root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const std::wstring wide_key = widen(key);
  const std::wstring wide_name = widen(name);
  const wchar_t* value_name = name.empty() ? nullptr : wide_name.c_str();
  // REG_SZ only; without RRF_NOEXPAND a REG_EXPAND_SZ value comes back expanded, as REG_SZ.
  constexpr DWORD kFlags = RRF_RT_REG_SZ;
  DWORD size = 0;
  if (::RegGetValueW(hive, wide_key.c_str(), value_name, kFlags, nullptr, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The value may grow between the two reads: try again a few times with the new size.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG status =
        ::RegGetValueW(hive, wide_key.c_str(), value_name, kFlags, nullptr, buffer.data(), &bytes);
    if (status == ERROR_MORE_DATA) {
      size = bytes;
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // `bytes` counts the terminating NUL; the text ends at the first one.
    buffer.resize(std::wstring_view(buffer.data()).size());
    return narrow(buffer);
  }
  return std::nullopt;
}

}  // namespace vantrel::sys

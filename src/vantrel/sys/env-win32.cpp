#include <windows.h>

#include "vantrel/sys/env.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

std::optional<std::string> get_env(std::string_view name) {
  const std::wstring wide_name = widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

void set_env(std::string_view name, std::string_view value) {
  ::SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unset_env(std::string_view name) { ::SetEnvironmentVariableW(widen(name).c_str(), nullptr); }

std::string home_dir() {
  if (auto profile = get_env("USERPROFILE"); profile && !profile->empty()) return *profile;
  const std::string drive = get_env("HOMEDRIVE").value_or("");
  const std::string path = get_env("HOMEPATH").value_or("");
  if (!path.empty()) return drive + path;
  return {};
}

std::string system_location(std::string_view absolute) { return std::string(absolute); }

}  // namespace vantrel::sys

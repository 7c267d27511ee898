#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"

namespace vantrel::sys {

std::optional<std::string> get_env(std::string_view name) {
  const char* value = ::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_env(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset_env(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

std::string home_dir() {
  if (auto home = get_env("HOME"); home && !home->empty()) return *home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::string system_location(std::string_view absolute) {
  if constexpr (kSimulated) {
    return join(home_dir(), absolute.substr(absolute.find_first_not_of('/')));
  } else {
    return std::string(absolute);
  }
}

}  // namespace vantrel::sys

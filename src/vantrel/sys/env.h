// Environment variables and the home folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// The variable's value as UTF-8, or no value when it is unset.
std::optional<std::string> get_env(std::string_view name);

/// Sets the variable in this process's environment, replacing any value; children inherit it.
void set_env(std::string_view name, std::string_view value);

/// Removes the variable from this process's environment; nothing when it is unset.
void unset_env(std::string_view name);

/// The user's home folder as the platform reports it (HOME, else the password database;
/// USERPROFILE on Windows). Empty when it cannot be determined.
std::string home_dir();

/// A fixed system location such as "/Applications/iTerm.app". Simulated platform builds
/// place it under the home folder so tests can provide it; real builds return it unchanged.
std::string system_location(std::string_view absolute);

}  // namespace vantrel::sys

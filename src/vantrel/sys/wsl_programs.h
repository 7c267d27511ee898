// The Windows programs that Linux under Windows (WSL) can start through its interop: found on
// PATH, where WSL puts the Windows folders, else in their place on the C: drive's mount.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// Under WSL (`is_wsl`), the Windows program `name` ("explorer.exe"): the first on PATH, else
/// `folder` ("Windows", "Windows/System32") of the mounted C: drive when it is there as an
/// executable. No value elsewhere or when neither holds it. Starts nothing.
std::optional<std::string> find_windows_program(std::string_view name, std::string_view folder);

}  // namespace vantrel::sys

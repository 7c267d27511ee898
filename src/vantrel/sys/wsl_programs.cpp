#include "vantrel/sys/wsl_programs.h"

#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/wsl.h"

namespace vantrel::sys {

std::optional<std::string> find_windows_program(std::string_view name, std::string_view folder) {
  if (!is_wsl()) return std::nullopt;
  if (std::optional<std::string> found = find_executable(name)) return found;
  // WSL leaves the Windows folders off PATH when /etc/wsl.conf says appendWindowsPath=false.
  for (const WindowsDriveMount& drive : windows_drive_mounts()) {
    if (drive.letter == 'C') return find_executable(join(join(drive.mount_point, folder), name));
  }
  return std::nullopt;
}

}  // namespace vantrel::sys

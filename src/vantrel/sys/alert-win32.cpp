#include <windows.h>

#include <string>

#include "vantrel/sys/alert.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

void show_alert(std::string_view title, std::string_view message) {
  // In front of the browser that handed the link over; no owner window.
  ::MessageBoxW(nullptr, widen(message).c_str(), widen(title).c_str(),
                MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

}  // namespace vantrel::sys

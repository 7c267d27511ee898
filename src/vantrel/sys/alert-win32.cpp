#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>

#include <string>

#include "vantrel/sys/alert.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT_PTR kGiveUpTimer = 1;

LRESULT CALLBACK _notice_window(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kTrayMessage) {
    const UINT event = LOWORD(l);
    if (event == NIN_BALLOONHIDE || event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK) {
      ::PostQuitMessage(0);
    }
    return 0;
  }
  if (message == WM_TIMER && w == kGiveUpTimer) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

// `text` cut to fit a fixed-size field of `N` wide characters, with its end.
template <size_t N>
void _copy_field(wchar_t (&field)[N], std::wstring_view text) {
  const size_t length = text.size() < N ? text.size() : N - 1;
  text.copy(field, length);
  field[length] = L'\0';
}

}  // namespace

void show_alert(std::string_view title, std::string_view message) {
  // In front of the program that started us; no owner window.
  ::MessageBoxW(nullptr, widen(message).c_str(), widen(title).c_str(),
                MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

void show_notice(std::string_view title, std::string_view message) {
  // A balloon needs an icon in the notification area, and the icon a window that hears of
  // the balloon's end; both live as long as the balloon.
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = _notice_window;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VantrelNotice";
  ::RegisterClassW(&window_class);
  const HWND window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, instance, nullptr);
  if (!window) return;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  icon.uCallbackMessage = kTrayMessage;
  icon.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!icon.hIcon) icon.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
  icon.dwInfoFlags = NIIF_INFO;
  _copy_field(icon.szTip, widen(title));
  _copy_field(icon.szInfoTitle, widen(title));
  _copy_field(icon.szInfo, widen(message));
  // No notification area (no shell running) refuses the icon: nothing to wait for. Without
  // the timer the balloon's end alone would end the wait, so no timer means no wait either.
  if (::Shell_NotifyIconW(NIM_ADD, &icon)) {
    MSG msg;
    if (::SetTimer(window, kGiveUpTimer, NOTICE_SECONDS * 1000, nullptr) == 0) {
      ::PostQuitMessage(0);
    }
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Shell_NotifyIconW(NIM_DELETE, &icon);
  }
  ::DestroyWindow(window);
}

}  // namespace vantrel::sys

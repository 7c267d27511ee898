#include <windows.h>

#include <cstring>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

// Another program may hold the clipboard open for a moment: try again for about a second.
constexpr int kOpenAttempts = 50;
constexpr DWORD kOpenPause = 20;  // milliseconds

ClipboardFailure _failed(const char* what, DWORD error = ::GetLastError()) {
  return {ClipboardFailure::Kind::failed, std::string(what) + ": " + system_message(error)};
}

// A message-only window that owns what this process puts on the clipboard: opened without
// one, the clipboard has no owner after EmptyClipboard, and SetClipboardData fails.
struct OwnerWindow {
  HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  ~OwnerWindow() {
    if (hwnd != nullptr) ::DestroyWindow(hwnd);
  }
};

// The clipboard opened for `owner`, retried while another program holds it; closed on leaving.
struct ClipboardSession {
  bool open = false;
  explicit ClipboardSession(HWND owner) {
    for (int i = 0; i < kOpenAttempts && !open; ++i) {
      open = ::OpenClipboard(owner) != 0;
      if (!open) ::Sleep(kOpenPause);
    }
  }
  ~ClipboardSession() {
    if (open) ::CloseClipboard();
  }
};

}  // namespace

std::optional<ClipboardFailure> write_clipboard(std::string_view text) {
  const std::wstring wide = widen(text);
  OwnerWindow owner;
  if (owner.hwnd == nullptr) return _failed("CreateWindowExW");
  const ClipboardSession clipboard(owner.hwnd);
  if (!clipboard.open) return _failed("OpenClipboard");
  if (!::EmptyClipboard()) return _failed("EmptyClipboard");
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return _failed("GlobalAlloc");
  void* data = ::GlobalLock(memory);
  if (data == nullptr) {
    const DWORD error = ::GetLastError();
    ::GlobalFree(memory);
    return _failed("GlobalLock", error);
  }
  std::memcpy(data, wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  // From here on the system owns the memory; after a refusal it is still ours to free.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    const DWORD error = ::GetLastError();
    ::GlobalFree(memory);
    return _failed("SetClipboardData", error);
  }
  return std::nullopt;
}

std::optional<ClipboardFailure> write_clipboard_batch(std::string_view text) {
  return write_clipboard(text);
}

ClipboardText read_clipboard() {
  const ClipboardSession clipboard(nullptr);
  if (!clipboard.open) return {"", _failed("OpenClipboard")};
  HANDLE memory = ::GetClipboardData(CF_UNICODETEXT);
  if (memory == nullptr) return {"", std::nullopt};  // no text on it
  const auto* data = static_cast<const wchar_t*>(::GlobalLock(memory));
  if (data == nullptr) return {"", _failed("GlobalLock")};
  // At most the allocation's size, whether or not a terminating NUL is within it.
  const size_t most = ::GlobalSize(memory) / sizeof(wchar_t);
  size_t length = 0;
  while (length < most && data[length] != L'\0') ++length;
  std::string text = narrow(std::wstring_view(data, length));
  ::GlobalUnlock(memory);
  return {std::move(text), std::nullopt};
}

}  // namespace vantrel::sys

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

// Another program may hold the clipboard open for a moment: try again for about a second.
constexpr int kOpenAttempts = 50;
constexpr DWORD kOpenPause = 20;  // milliseconds

ClipboardFailure _failed(const char* what, DWORD error = ::GetLastError()) {
  return {ClipboardFailure::Kind::system, what, 0, 0, system_message(error)};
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

// Puts `bytes` bytes from `source` on the open clipboard as `format`.
std::optional<ClipboardFailure> _set_data(UINT format, const void* source, size_t bytes) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return _failed("GlobalAlloc");
  void* data = ::GlobalLock(memory);
  if (data == nullptr) {
    const DWORD error = ::GetLastError();
    ::GlobalFree(memory);
    return _failed("GlobalLock", error);
  }
  std::memcpy(data, source, bytes);
  ::GlobalUnlock(memory);
  // From here on the system owns the memory; after a refusal it is still ours to free.
  if (::SetClipboardData(format, memory) == nullptr) {
    const DWORD error = ::GetLastError();
    ::GlobalFree(memory);
    return _failed("SetClipboardData", error);
  }
  return std::nullopt;
}

// The open clipboard's Unicode text (empty when it holds none); no value when it cannot be read.
std::optional<std::wstring> _text() {
  HANDLE memory = ::GetClipboardData(CF_UNICODETEXT);
  if (memory == nullptr) return std::wstring();
  const auto* data = static_cast<const wchar_t*>(::GlobalLock(memory));
  if (data == nullptr) return std::nullopt;
  // At most the allocation's size, whether or not a terminating NUL is within it.
  const size_t most = ::GlobalSize(memory) / sizeof(wchar_t);
  size_t length = 0;
  while (length < most && data[length] != L'\0') ++length;
  std::wstring text(data, length);
  ::GlobalUnlock(memory);
  return text;
}

// The creation times of the processes whose copies a batch's text holds, as FILETIME values
// (100 ns steps).
struct BatchMark {
  ULONGLONG first = 0;
  ULONGLONG last = 0;
};

// The open clipboard's batch mark, if it holds one.
std::optional<BatchMark> _batch_mark(UINT format) {
  HANDLE memory = ::GetClipboardData(format);
  if (memory == nullptr || ::GlobalSize(memory) < sizeof(BatchMark)) return std::nullopt;
  const void* data = ::GlobalLock(memory);
  if (data == nullptr) return std::nullopt;
  BatchMark mark;
  std::memcpy(&mark, data, sizeof mark);
  ::GlobalUnlock(memory);
  return mark;
}

// Whether a process created at `started` belongs to the selection of `mark`'s processes.
bool _same_selection(const BatchMark& mark, ULONGLONG started) {
  constexpr ULONGLONG kGap = static_cast<ULONGLONG>(CLIPBOARD_SELECTION_GAP_MS) * 10000;
  return started != 0 && mark.first != 0 && started + kGap >= mark.first &&
         started <= mark.last + kGap;
}

// The non-empty lines of `text`, split at CR LF or LF.
std::vector<std::wstring> _lines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Empties the open clipboard and puts `wide` on it, with the batch mark `mark` in `format`
// when given.
std::optional<ClipboardFailure> _replace(const std::wstring& wide, UINT format = 0,
                                         const BatchMark* mark = nullptr) {
  if (!::EmptyClipboard()) return _failed("EmptyClipboard");
  if (auto failure = _set_data(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t))) {
    return failure;
  }
  if (mark != nullptr) return _set_data(format, mark, sizeof *mark);
  return std::nullopt;
}

// Holds the batch's named mutex (one per session) while it lives; waits a few seconds at most
// for it, and goes on without it rather than leave the copy undone.
struct BatchLock {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, L"Local\\Vantrel.ClipboardBatch");
  bool held = false;
  BatchLock() {
    if (mutex == nullptr) return;
    const DWORD waited = ::WaitForSingleObject(mutex, 10000);
    // An instance that died holding it leaves it abandoned: ours all the same.
    held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~BatchLock() {
    if (held) ::ReleaseMutex(mutex);
    if (mutex != nullptr) ::CloseHandle(mutex);
  }
  BatchLock(const BatchLock&) = delete;
  BatchLock& operator=(const BatchLock&) = delete;
};

}  // namespace

std::optional<ClipboardFailure> write_clipboard(std::string_view text) {
  OwnerWindow owner;
  if (owner.hwnd == nullptr) return _failed("CreateWindowExW");
  const ClipboardSession clipboard(owner.hwnd);
  if (!clipboard.open) return _failed("OpenClipboard");
  return _replace(widen(text));
}

ClipboardBatch write_clipboard_batch(std::string_view text) {
  const UINT mark_format = ::RegisterClipboardFormatW(widen(CLIPBOARD_BATCH_FORMAT).c_str());
  if (mark_format == 0) return {"", _failed("RegisterClipboardFormatW")};
  const BatchLock lock;
  OwnerWindow owner;
  if (owner.hwnd == nullptr) return {"", _failed("CreateWindowExW")};
  const ClipboardSession clipboard(owner.hwnd);
  if (!clipboard.open) return {"", _failed("OpenClipboard")};

  // Another program's copy since the last batch emptied the clipboard, and the mark with it.
  const ULONGLONG started = process_created(::GetCurrentProcess());
  BatchMark mark{started, started};
  std::vector<std::wstring> lines;
  if (const std::optional<BatchMark> held = _batch_mark(mark_format);
      held && _same_selection(*held, started)) {
    lines = _lines(_text().value_or(L""));
    mark = {std::min(held->first, started), std::max(held->last, started)};
  }
  for (std::wstring& line : _lines(widen(text))) {
    bool known = false;
    for (const std::wstring& kept : lines) known = known || kept == line;
    if (!known) lines.push_back(std::move(line));
  }
  std::wstring wide;
  for (const std::wstring& line : lines) {
    if (!wide.empty()) wide += L"\r\n";
    wide += line;
  }
  if (std::optional<ClipboardFailure> failure = _replace(wide, mark_format, &mark)) {
    return {"", std::move(failure)};
  }
  return {narrow(wide), std::nullopt};
}

ClipboardWay clipboard_way() { return {}; }

ClipboardText read_clipboard() {
  const ClipboardSession clipboard(nullptr);
  if (!clipboard.open) return {"", _failed("OpenClipboard")};
  const std::optional<std::wstring> text = _text();
  if (!text) return {"", _failed("GlobalLock")};
  return {narrow(*text), std::nullopt};
}

}  // namespace vantrel::sys

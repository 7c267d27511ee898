#include <windows.h>

#include <string>

#include "vantrel/sys/output.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

// A console takes UTF-16 through WriteConsoleW, whatever its code page; a pipe or a file gets
// the UTF-8 bytes as they are.
// Writes the line; on a broken pipe ends the process with status 0, or with `keep_going`
// returns the broken pipe like any other failure. Without a handle there is nothing to write
// to, and nothing fails.
std::optional<WriteError> _write_line(DWORD which, std::string_view text, bool keep_going = false) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = widen(terminal_inert(text) + '\n');
    const wchar_t* data = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, data, static_cast<DWORD>(left), &written, nullptr)) {
        return WriteError{system_message(::GetLastError())};
      }
      if (written == 0) return WriteError{system_message(ERROR_WRITE_FAULT)};
      data += written;
      left -= written;
    }
    return std::nullopt;
  }
  std::string line(text);
  line += '\n';
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, data, static_cast<DWORD>(left), &written, nullptr)) {
      const DWORD error = ::GetLastError();
      const bool broken = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA;
      if (broken && !keep_going) ::ExitProcess(0);
      return WriteError{system_message(error), broken};
    }
    if (written == 0) return WriteError{system_message(ERROR_WRITE_FAULT)};
    data += written;
    left -= written;
  }
  return std::nullopt;
}

bool g_stderr_broken = false;

}  // namespace

void prepare_output() {}

std::optional<WriteError> write_line_stdout(std::string_view text) {
  return _write_line(STD_OUTPUT_HANDLE, text);
}

void write_line_stderr(std::string_view text) { _write_line(STD_ERROR_HANDLE, text); }

void write_aside_stderr(std::string_view text) {
  if (g_stderr_broken) return;
  const std::optional<WriteError> error = _write_line(STD_ERROR_HANDLE, text, true);
  g_stderr_broken = error && error->broken_pipe;
}

}  // namespace vantrel::sys

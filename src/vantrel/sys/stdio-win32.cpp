#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "vantrel/sys/stdio.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

void prepare_binary_stdio() {
  // The C runtime's streams in text mode would turn "\n" into "\r\n" and stop reading at
  // 0x1A; the bytes below go through the handles, and nothing may go through the streams
  // in text mode either.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

size_t read_stdin(char* buffer, size_t size) {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;
  size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!::ReadFile(handle, buffer + got, static_cast<DWORD>(size - got), &n, nullptr) || n == 0) {
      break;
    }
    got += n;
  }
  return got;
}

std::optional<WriteError> write_stdout(std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return WriteError{system_message(ERROR_INVALID_HANDLE)};
  }
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      return WriteError{system_message(error),
                        error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA};
    }
    if (n == 0) return WriteError{system_message(ERROR_WRITE_FAULT)};
    bytes.remove_prefix(n);
  }
  return std::nullopt;
}

}  // namespace vantrel::sys

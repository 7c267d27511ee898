#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "vantrel/sys/stdio.h"

namespace vantrel::sys {

void prepare_binary_stdio() { ::signal(SIGPIPE, SIG_IGN); }

size_t read_stdin(char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(STDIN_FILENO, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::optional<WriteError> write_stdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return WriteError{std::generic_category().message(error), error == EPIPE};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

}  // namespace vantrel::sys

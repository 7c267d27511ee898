#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "vantrel/sys/output.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {

namespace {

// Writes the line; on a broken pipe ends the process with status 0, or with `keep_going`
// returns the broken pipe like any other failure.
std::optional<WriteError> _write_all(int fd, std::string_view text, bool keep_going = false) {
  std::string line = ::isatty(fd) == 1 ? terminal_inert(text) : std::string(text);
  line += '\n';
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EPIPE && !keep_going) ::_exit(0);
      return WriteError{std::generic_category().message(error), error == EPIPE};
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

bool g_stderr_broken = false;

}  // namespace

void prepare_output() { ::signal(SIGPIPE, SIG_IGN); }

std::optional<WriteError> write_line_stdout(std::string_view text) {
  return _write_all(STDOUT_FILENO, text);
}

void write_line_stderr(std::string_view text) { _write_all(STDERR_FILENO, text); }

void write_aside_stderr(std::string_view text) {
  if (g_stderr_broken) return;
  const std::optional<WriteError> error = _write_all(STDERR_FILENO, text, true);
  g_stderr_broken = error && error->broken_pipe;
}

}  // namespace vantrel::sys

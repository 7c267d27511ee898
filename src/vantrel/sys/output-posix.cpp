#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vantrel/sys/output.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {

namespace {

void _write_all(int fd, std::string_view text) {
  std::string line = ::isatty(fd) == 1 ? terminal_inert(text) : std::string(text);
  line += '\n';
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) ::_exit(0);
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void prepare_output() { ::signal(SIGPIPE, SIG_IGN); }

void write_line_stdout(std::string_view text) { _write_all(STDOUT_FILENO, text); }

void write_line_stderr(std::string_view text) { _write_all(STDERR_FILENO, text); }

}  // namespace vantrel::sys

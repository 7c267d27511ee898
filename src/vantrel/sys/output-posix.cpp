#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vantrel/sys/output.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {

namespace {

// Writes the line; on a broken pipe ends the process with status 0, or with `keep_going`
// returns false.
bool _write_all(int fd, std::string_view text, bool keep_going = false) {
  std::string line = ::isatty(fd) == 1 ? terminal_inert(text) : std::string(text);
  line += '\n';
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !keep_going) ::_exit(0);
      return errno != EPIPE;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool g_stderr_broken = false;

}  // namespace

void prepare_output() { ::signal(SIGPIPE, SIG_IGN); }

void write_line_stdout(std::string_view text) { _write_all(STDOUT_FILENO, text); }

void write_line_stderr(std::string_view text) { _write_all(STDERR_FILENO, text); }

void write_aside_stderr(std::string_view text) {
  if (!g_stderr_broken) g_stderr_broken = !_write_all(STDERR_FILENO, text, true);
}

}  // namespace vantrel::sys

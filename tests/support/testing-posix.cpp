// What the test helpers do differently on POSIX systems: temporary folders, running a binary.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/testing.h"

namespace fs = std::filesystem;

namespace vantrel::testing {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Resolve so that paths the tool prints (resolved forms) compare equal to ours.
  path_ = fs::canonical(pattern).string();
}

namespace {

void _drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
    }
  }
}

// Replaces a pipe (read end, write end) by a pseudo-terminal (its master, its slave) in raw
// mode, so that what the child writes arrives as it was written, with no line ends rewritten.
void _use_terminal(int (&ends)[2]) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("posix_openpt");
  }
  const char* slave_name = ::ptsname(master);
  const int slave = slave_name == nullptr ? -1 : ::open(slave_name, O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("cannot open the terminal's slave side");
  termios mode{};
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  ::close(ends[0]);
  ::close(ends[1]);
  ends[0] = master;
  ends[1] = slave;
}

}  // namespace

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (::pipe(out_pipe) || ::pipe(err_pipe) || ::pipe(in_pipe)) throw std::runtime_error("pipe");
  if (options.stdout_terminal) _use_terminal(out_pipe);
  if (options.stderr_terminal) _use_terminal(err_pipe);
  if (options.stdout_file) {
    const int file = ::open(options.stdout_file->c_str(),
                            (options.stdout_file_read_only ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (file < 0) throw std::runtime_error("cannot open " + *options.stdout_file);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    out_pipe[0] = -1;  // nothing to read
    out_pipe[1] = file;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, options.merge_output ? out_pipe[1] : err_pipe[1], 2);
  // A broken pipe: its reading end is closed before the child starts, so it has no reader.
  if (options.stdout_broken) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  if (options.stderr_broken) {
    ::close(err_pipe[0]);
    err_pipe[0] = -1;
  }
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&actions, options.cwd->c_str());

  std::vector<std::string> argv_storage{binary};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage;
  for (const auto& [key, value] : options.env) env_storage.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env_storage) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);

  // Standard input is small; write it before reading.
  if (!options.stdin_text.empty()) {
    [[maybe_unused]] ssize_t n =
        ::write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
  }
  ::close(in_pipe[1]);

  RunResult result;
  _drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string fake_path() { return kFakeDir + ":/usr/bin:/bin"; }

std::map<std::string, std::string> system_env() { return {}; }

bool folder_permissions_apply() { return ::geteuid() != 0; }

std::string native_path(std::string_view path) { return std::string(path); }

std::string generic_path(std::string_view path) { return std::string(path); }

bool symlinks_available() { return true; }

bool on_windows() { return false; }

}  // namespace vantrel::testing

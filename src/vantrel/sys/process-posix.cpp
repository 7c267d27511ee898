#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>

#include "vantrel/sys/child_exit.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/spawn_streams.h"

extern char** environ;

namespace vantrel::sys {

namespace {

bool _is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Closes a descriptor on every way out of a scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a pipe whose two ends are closed on exec. pipe and then close-on-exec (macOS has no
// pipe2): a program started between the two calls would inherit both ends, but this process
// has one thread and starts none meanwhile.
void _open_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  for (const int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe");
    }
  }
}

void _close(Fd& end) {
  if (end.fd >= 0) ::close(end.fd);
  end.fd = -1;
}

// A detached child leads a session of its own where posix_spawn can make one (glibc, macOS
// 10.15 and later); elsewhere it gets a process group of its own.
#ifdef POSIX_SPAWN_SETSID
constexpr short kDetachFlag = POSIX_SPAWN_SETSID;
#else
constexpr short kDetachFlag = POSIX_SPAWN_SETPGROUP;
#endif

// The spawn attributes every child gets: default dispositions for every signal, an empty
// mask, and optionally a process group (`group_flag`) or session of its own.
struct SpawnAttr {
  posix_spawnattr_t attr;
  explicit SpawnAttr(bool own_group, short group_flag = POSIX_SPAWN_SETPGROUP) {
    ::posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
      flags |= group_flag;
      ::posix_spawnattr_setpgroup(&attr, 0);
    }
    ::posix_spawnattr_setflags(&attr, flags);
  }
  ~SpawnAttr() { ::posix_spawnattr_destroy(&attr); }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { ::posix_spawn_file_actions_init(&actions); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

std::vector<char*> _c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

// This process's environment with `changes` applied ("NAME=value" sets, "NAME" removes).
std::vector<std::string> _changed_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry != nullptr; ++entry) out.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(out, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
    });
    if (change.size() > name.size()) out.push_back(change);
  }
  return out;
}

// Starts the child with `actions`, then nothing of ours beyond the standard streams.
pid_t _spawn(const std::vector<std::string>& argv, FileActions& actions, SpawnAttr& attr,
             const std::vector<std::string>* environment = nullptr) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "empty command");
  keep_standard_streams_only(actions.actions, attr.attr);
  std::vector<char*> c_argv = _c_argv(argv);
  std::vector<std::string> env_storage;
  std::vector<char*> c_env;
  char** envp = environ;
  if (environment != nullptr && !environment->empty()) {
    env_storage = _changed_environment(*environment);
    c_env = _c_argv(env_storage);
    envp = c_env.data();
  }
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, c_argv[0], &actions.actions, &attr.attr, c_argv.data(), envp);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + argv[0]);
  return pid;
}

void _add_working_directory(FileActions& actions, const RunOptions& options) {
  if (!options.working_directory) return;
  // glibc 2.29 and macOS 10.15 have it; the child fails to start when the folder is gone.
  const int rc =
      ::posix_spawn_file_actions_addchdir_np(&actions.actions, options.working_directory->c_str());
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "working folder");
}

// Starts a child that leads a session (or group) of its own, with standard input from the
// null device and standard output sent to our standard error.
pid_t _spawn_detached(const std::vector<std::string>& argv, FileActions& actions) {
  ::posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions.actions, 2, 1);
  SpawnAttr attr(true, kDetachFlag);
  return _spawn(argv, actions, attr);
}

int _wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::optional<std::string> find_executable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (_is_executable_file(path)) return path;
    return std::nullopt;
  }
  const std::string path_var = get_env("PATH").value_or("");
  size_t start = 0;
  while (start <= path_var.size()) {
    size_t end = path_var.find(':', start);
    if (end == std::string::npos) end = path_var.size();
    std::string dir = path_var.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = join(dir, name);
    if (_is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

int run(const std::vector<std::string>& argv, const RunOptions& options) {
  FileActions actions;
  _add_working_directory(actions, options);
  if (!options.detach) {
    SpawnAttr attr(false);
    return _wait(_spawn(argv, actions, attr));
  }
  static_cast<void>(_spawn_detached(argv, actions));
  return 0;
}

std::optional<int> run_detached_within(const std::vector<std::string>& argv,
                                       const RunOptions& options,
                                       std::chrono::duration<double> limit) {
  FileActions actions;
  _add_working_directory(actions, options);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
  const pid_t pid = _spawn_detached(argv, actions);
  // Watched from its start (macOS registers the watch with the kernel), and reaped only once
  // it has ended: a child still running is left alone, and init reaps it after this process.
  ChildExitWatch watch(pid);
  if (watch.wait(deadline) != ChildExit::ended) return std::nullopt;
  return _wait(pid);
}

CaptureResult run_capture(const std::vector<std::string>& argv, const CaptureOptions& options) {
  // One pipe for standard output, and one for error output when it is captured.
  Fd out_read, out_write, err_read, err_write;
  _open_pipe(out_read, out_write);
  if (options.capture_stderr) _open_pipe(err_read, err_write);

  FileActions actions;
  ::posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions.actions, out_write.fd, 1);
  if (options.capture_stderr) {
    ::posix_spawn_file_actions_adddup2(&actions.actions, err_write.fd, 2);
  } else if (options.discard_stderr) {
    ::posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
  }
  SpawnAttr attr(true);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t pid = _spawn(argv, actions, attr, &options.environment);
  ChildExitWatch watch(pid);
  _close(out_write);
  _close(err_write);

  CaptureResult result;
  // Each stream read until every writer has closed it: standard output into `out`, error
  // output (when captured) into `err`.
  struct Stream {
    Fd* fd;
    std::string* text;
    bool* truncated;
  };
  bool err_truncated = false;
  std::vector<Stream> open_streams = {{&out_read, &result.out, &result.truncated}};
  if (options.capture_stderr) open_streams.push_back({&err_read, &result.err, &err_truncated});
  char buffer[65536];
  while (!open_streams.empty()) {
    int wait_ms = -1;
    if (options.time_limit) {
      const auto left = *options.time_limit - (Clock::now() - start);
      if (left <= std::chrono::duration<double>::zero()) {
        result.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    std::vector<pollfd> pfds;
    for (const Stream& stream : open_streams) pfds.push_back({stream.fd->fd, POLLIN, 0});
    const int ready = ::poll(pfds.data(), static_cast<nfds_t>(pfds.size()), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;  // the deadline check above ends the loop
    bool failed = false;
    for (size_t i = pfds.size(); i-- > 0;) {
      if (pfds[i].revents == 0) continue;
      const Stream& stream = open_streams[i];
      const ssize_t n = ::read(stream.fd->fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {  // every writer has closed the pipe, or it cannot be read
        failed = failed || n < 0;
        open_streams.erase(open_streams.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      const size_t room = options.max_output - std::min(options.max_output, stream.text->size());
      if (static_cast<size_t>(n) > room) *stream.truncated = true;
      stream.text->append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    if (failed) break;
  }

  // The output has ended; wait for the child to end too, without reaping it.
  if (!result.timed_out) {
    std::optional<Clock::time_point> deadline;
    if (options.time_limit) {
      deadline = start + std::chrono::duration_cast<Clock::duration>(*options.time_limit);
    }
    result.timed_out = watch.wait(deadline) == ChildExit::timed_out;
  }

  // The child is not reaped yet, so its pid still names its group: nothing else can have
  // taken it. Killing the group ends the child and anything it left running.
  ::kill(-pid, SIGKILL);
  const int status = _wait(pid);
  result.status = result.timed_out ? -1 : status;
  return result;
}

FeedResult run_feeding(const std::vector<std::string>& argv, std::string_view input,
                       const std::vector<std::string>& environment,
                       std::chrono::duration<double> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  Fd in_read, in_write;
  _open_pipe(in_read, in_write);
  FileActions actions;
  ::posix_spawn_file_actions_adddup2(&actions.actions, in_read.fd, 0);
  ::posix_spawn_file_actions_addopen(&actions.actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
  SpawnAttr attr(true, kDetachFlag);
  const pid_t pid = _spawn(argv, actions, attr, &environment);
  ChildExitWatch watch(pid);
  _close(in_read);
  // The input, written without blocking past the deadline; a child that stops reading (a
  // closed pipe: SIGPIPE is ignored by this process) gets less of it, and is ended below.
  ::fcntl(in_write.fd, F_SETFL, ::fcntl(in_write.fd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  while (written < input.size()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{in_write.fd, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::write(in_write.fd, input.data() + written, input.size() - written);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  _close(in_write);
  FeedResult result;
  result.input_cut = written < input.size();
  result.timed_out = watch.wait(deadline) != ChildExit::ended;
  if (result.timed_out || result.input_cut) {
    // Not reaped yet, the child's pid still names its group (it leads its session): killing
    // the group ends the child and whatever it left to serve the part of the input it took.
    ::kill(-pid, SIGKILL);
  }
  const int status = _wait(pid);
  if (!result.timed_out) result.status = status;
  return result;
}

void reset_child_signal() {
  // sigaction rather than signal: it also clears SA_NOCLDWAIT, which has the same effect.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace vantrel::sys

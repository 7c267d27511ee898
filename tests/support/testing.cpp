#include "support/testing.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vantrel::testing {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Resolve so that paths the tool prints (resolved forms) compare equal to ours.
  path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests may take away permissions).
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
  return (fs::path(path_) / relative).string();
}

void make_dirs(const std::string& path) { fs::create_directories(path); }

void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void make_symlink(const std::string& target, const std::string& link) {
  fs::create_directories(fs::path(link).parent_path());
  fs::create_symlink(target, link);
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

}  // namespace

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (::pipe(out_pipe) || ::pipe(err_pipe) || ::pipe(in_pipe)) throw std::runtime_error("pipe");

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
    [[maybe_unused]] ssize_t n = ::write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
  }
  ::close(in_pipe[1]);

  RunResult result;
  _drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<FakeCall> read_fake_log(const std::string& log_path) {
  std::vector<FakeCall> calls;
  std::istringstream in(read_file(log_path));
  std::string line;
  while (std::getline(in, line)) {
    FakeCall call{std::string()};
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\t') {
        call.emplace_back();
      } else if (c == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        call.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
      } else {
        call.back() += c;
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  save(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::unset(const std::string& name) {
  save(name);
  ::unsetenv(name.c_str());
}

void ScopedEnv::save(const std::string& name) {
  if (saved_.count(name)) return;
  const char* value = ::getenv(name.c_str());
  saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

std::string fake_path() { return kFakeDir + ":/usr/bin:/bin"; }

std::string make_fake_bin(const std::string& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  for (const std::string& name : names) fs::create_symlink(kFakeDir + "/" + name, dir + "/" + name);
  return dir;
}

void build_tree(const std::string& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const size_t arrow = entry.find(" -> ");
    if (arrow != std::string::npos) {
      make_symlink(entry.substr(arrow + 4), (fs::path(root) / entry.substr(0, arrow)).string());
    } else if (entry.ends_with('/')) {
      make_dirs((fs::path(root) / entry).string());
    } else {
      write_file((fs::path(root) / entry).string());
    }
  }
}

ScopedEnv::ScopedEnv(const std::map<std::string, std::optional<std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    if (value) {
      set(name, *value);
    } else {
      unset(name);
    }
  }
}

ScopedCwd::ScopedCwd(const std::string& path) : saved_(fs::current_path().string()) {
  fs::current_path(path);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  fs::current_path(saved_, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : ScopedEnv(std::map<std::string, std::optional<std::string>>{{name, value}}) {}

}  // namespace vantrel::testing

// Helpers shared by unit and end-to-end tests: temporary folders, small file trees, running
// the built binaries with a chosen environment, and reading what the fake programs recorded.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::testing {

/// The built binaries.
inline const std::string kVantrel = VANTREL_BIN;
inline const std::string kVantrelSimMacos = VANTREL_BIN_SIM_MACOS;
inline const std::string kVantrelSimWindows = VANTREL_BIN_SIM_WINDOWS;
/// The built browser hosts.
inline const std::string kBrowserHost = VANTREL_HOST_BIN;
inline const std::string kBrowserHostSimMacos = VANTREL_HOST_BIN_SIM_MACOS;
inline const std::string kBrowserHostSimWindows = VANTREL_HOST_BIN_SIM_WINDOWS;
/// The built entry of "vantrel:" links.
inline const std::string kVantrelLink = VANTREL_LINK_BIN;
/// The folder holding the fake desktop programs (osascript, open, xattr, ...).
inline const std::string kFakeDir = VANTREL_FAKE_DIR;

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// `path()` joined with a relative path.
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

/// Creates the folder and its parents.
void make_dirs(const std::string& path);
/// Writes a file (creating its folder).
void write_file(const std::string& path, const std::string& content = "");
/// Removes the file or folder with everything in it; nothing when it is missing.
void remove_all(const std::string& path);
/// Reads a whole file; "" when it is missing.
std::string read_file(const std::string& path);
/// Creates a symbolic link at `link` pointing to `target`.
void make_symlink(const std::string& target, const std::string& link);

/// What a run of a binary gave.
struct RunResult {
  int status = -1;  ///< exit status, or 128 + signal
  std::string out;
  std::string err;
};

/// How to run a binary: environment changes on top of a minimal base (PATH, HOME and the
/// VANTREL_FAKE_* variables are whatever the test sets), the working folder, standard input.
struct RunOptions {
  std::map<std::string, std::string> env;  ///< the whole environment of the child
  std::optional<std::string> cwd;
  std::string stdin_text;
  bool merge_output = false;  ///< standard error into `out` as well, in the order written
  /// Standard output / error lead into a pipe that nobody reads: a write gets a broken pipe.
  bool stdout_broken = false;
  bool stderr_broken = false;
  /// Standard output is this file instead of a pipe, opened for writing ("/dev/full": every
  /// write finds the disk full), or with `stdout_file_read_only` for reading only, so that
  /// every write fails; `out` stays empty.
  std::optional<std::string> stdout_file = std::nullopt;
  bool stdout_file_read_only = false;
  /// POSIX: standard output / error is a pseudo-terminal (raw mode) instead of a pipe; what
  /// the child writes there is captured all the same.
  bool stdout_terminal = false;
  bool stderr_terminal = false;
};

/// Runs `binary` with `args` and the given options, captures both outputs, waits. The child
/// gets exactly `options.env` as its environment.
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options = {});

/// One run recorded by a fake program: its name, then its arguments.
using FakeCall = std::vector<std::string>;

/// The runs recorded in a VANTREL_FAKE_LOG file, in order.
std::vector<FakeCall> read_fake_log(const std::string& log_path);

/// The working folders recorded in a VANTREL_FAKE_CWD_LOG file, one per run, in order.
std::vector<std::string> read_fake_cwd_log(const std::string& log_path);

/// A PATH holding only the fake programs and the system's basic tools (/usr/bin, /bin; on
/// Windows the system folders, where cmd lives).
std::string fake_path();

/// Fills `dir` with links to the named fake programs only, for runs where the other names
/// must be missing from PATH; returns `dir`.
std::string make_fake_bin(const std::string& dir, const std::vector<std::string>& names);

/// Builds a small tree under `root`, one entry per line: "a/b/" a folder, "a/f" an empty
/// file, "a/l -> target" a symbolic link to `target` as written. Parents are created.
void build_tree(const std::string& root, const std::vector<std::string>& entries);

/// Sets (or, with no value, unsets) environment variables of this process for a scope and
/// puts the old values back at its end.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& changes);
  /// One variable.
  ScopedEnv(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  /// Further changes within the same scope.
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void save(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

/// Changes this process's working folder for a scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string saved_;
};

/// `path` with each "/" written as this system's separator: "\\" on Windows, where the tool
/// joins names that way; unchanged elsewhere.
std::string native_path(std::string_view path);
/// `path` with each "\\" written "/" on Windows, so that paths joined either way compare
/// equal; unchanged elsewhere.
std::string generic_path(std::string_view path);

/// Whether the tests run on Windows itself rather than on a POSIX system (simulated builds
/// included): no /bin/sh or bash, file names without ? * : " < > | and real drive letters.
bool on_windows();
/// Whether names in `dir` compare without letter case, as on Windows and most Mac disks.
bool names_ignore_case(const std::string& dir);

/// Whether the tests can make symbolic links here: not on Windows, where that takes a
/// privilege that test runs (and Wine) do not have.
bool symlinks_available();
/// Whether `build_tree` can build these entries here: those holding a link need links.
bool can_build_tree(const std::vector<std::string>& entries);

/// Whether taking all permissions away from a folder keeps this process from listing it: not
/// for the superuser, and not on Windows, where the permission bits leave listing alone.
bool folder_permissions_apply();

/// The variables this platform's programs need to start at all, as this process has them:
/// on Windows SystemRoot, windir, ComSpec, PATHEXT, TEMP and TMP; empty elsewhere.
std::map<std::string, std::string> system_env();

}  // namespace vantrel::testing

// Starting programs by argument vector, never through a shell. On POSIX every child gets
// standard input, output and error and no other descriptor of this process, whatever this
// process was given: a program that stays behind (a clipboard's server) holds nothing that
// its caller's caller waits on.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sys {

/// The first executable named `name` in the folders of PATH (on Windows also trying each
/// extension of PATHEXT); no value when there is none. A name holding a separator is
/// returned as it is when it names an executable.
std::optional<std::string> find_executable(std::string_view name);

/// How `run` starts a program.
struct RunOptions {
  /// The folder the program starts in; none: this process's own.
  std::optional<std::string> working_directory;
  /// Windows: the program gets a console window of its own. Ignored elsewhere.
  bool new_console = false;
  /// Start the program and return at once without waiting (status 0): it runs in a process
  /// group of its own, with standard input from the null device and standard output sent to
  /// this process's standard error, and outlives this process.
  bool detach = false;
};

/// Starts `argv` (argv[0] looked up through PATH unless it holds a separator) with this
/// process's standard streams, waits for it with no time limit and returns its exit status
/// (128 + signal number when a signal ended it). On Windows the vector becomes a command
/// line by `windows_command_line`, except for cmd, whose command line is `cmd_command_line`:
/// the arguments after its /c or /k unchanged, a second cmd's command escaped; a program
/// given a console of its own reads and writes that console, not this process's streams.
/// The child starts with default signal dispositions and an empty signal mask. Throws
/// std::system_error when it cannot be started (also when its working folder is missing).
///
/// Detached (`options.detach`), the child starts in a session of its own on POSIX (a process
/// group where the system has no new sessions for spawned children) and is never waited for:
/// once this process ends, init reaps it. On Windows it leaves this process's job where the
/// job allows it and starts in a process group of its own; this process's standard input
/// and output handles are not inherited.
int run(const std::vector<std::string>& argv, const RunOptions& options = {});

/// Starts `argv` detached, as `run` does with `options.detach` (whatever `options.detach`
/// says), then waits for its end for at most `limit`, never killing it: its exit status (as
/// `run` gives it) when it ended within the limit, or no value when it still runs then or the
/// system cannot tell, in which case it is left running, detached, and outlives this process.
/// Throws std::system_error when it cannot be started.
std::optional<int> run_detached_within(const std::vector<std::string>& argv,
                                       const RunOptions& options,
                                       std::chrono::duration<double> limit);

/// How `run_capture` treats the child.
struct CaptureOptions {
  bool discard_stderr = false;  ///< error output to the null device instead of ours
  bool capture_stderr = false;  ///< error output captured into `err` instead of ours (wins)
  std::optional<std::chrono::duration<double>> time_limit;  ///< none: wait as long as it takes
  size_t max_output = 1 << 20;  ///< output beyond this is read and dropped
  /// Changes to the child's environment, applied to a copy of ours in order: "NAME=value"
  /// sets NAME, "NAME" alone removes it. POSIX; Windows programs get ours unchanged.
  std::vector<std::string> environment = {};
};

/// What a captured run gave.
struct CaptureResult {
  int status = -1;         ///< exit status; -1 when the time limit ended the run
  bool timed_out = false;  ///< the time limit passed and the process group was killed
  std::string out;         ///< standard output, as bytes
  bool truncated = false;  ///< the output went beyond `max_output`; `out` holds its start
  std::string err;         ///< error output when captured, its first `max_output` bytes
};

/// Starts `argv` in a process group of its own with standard input from the null device,
/// captures its standard output (and its error output, apart, when asked) and waits. When the
/// time limit passes, or once the child has ended, the whole process group is killed, so no
/// process it started outlives the call; the child is always reaped. Throws std::system_error
/// when it cannot be started.
CaptureResult run_capture(const std::vector<std::string>& argv, const CaptureOptions& options);

/// What a fed run gave.
struct FeedResult {
  int status = -1;         ///< exit status (as `run` gives it); -1 when it ran past the limit
  bool timed_out = false;  ///< still running at the limit
  bool input_cut = false;  ///< the whole input was not taken by the limit, or it closed its input
};

/// Starts `argv` in a session of its own with `input` on its standard input (then closed),
/// standard output and error on the null device, and the environment changed as
/// `CaptureOptions::environment` says; waits at most `limit` for it to end, never for what it
/// leaves running, which can hold no stream of this process or of its caller. A run that
/// did not take the whole input by the limit, or did not end by then, leaves nothing
/// running: its whole process group is killed, so that nothing it started keeps serving
/// part of the input. POSIX: on Windows throws std::system_error. Throws
/// std::system_error when it cannot be started.
FeedResult run_feeding(const std::vector<std::string>& argv, std::string_view input,
                       const std::vector<std::string>& environment,
                       std::chrono::duration<double> limit);

/// Puts SIGCHLD back to its default disposition, so that the system keeps each ended child
/// until `run` or `run_capture` collects its status: a parent may have started this process
/// with SIGCHLD ignored (a disposition that survives exec), and then every child is reaped
/// by the system and its status lost. Each program calls it first thing; nothing on Windows.
void reset_child_signal();

}  // namespace vantrel::sys

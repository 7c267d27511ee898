#include <windows.h>

#include <algorithm>
#include <system_error>

#include "vantrel/sys/cmdline.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

constexpr std::string_view kDefaultPathext = ".COM;.EXE;.BAT;.CMD";

// Closes a handle on every way out of a scope.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

std::vector<std::string> _split(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string item(trim(list.substr(start, end - start)));
    // PATH entries may be quoted ("C:\Program Files\x").
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
      item = item.substr(1, item.size() - 2);
    }
    if (!item.empty()) out.push_back(std::move(item));
    start = end + 1;
  }
  return out;
}

bool _has_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.find_first_of("/\\", dot) == std::string_view::npos;
}

// `path` itself when it has an extension and names a file, else the first of `path` with an
// extension of PATHEXT appended that names a file.
std::optional<std::string> _with_extensions(const std::string& path,
                                            const std::vector<std::string>& extensions) {
  if (_has_extension(filename(path)) && is_regular_file(path)) return path;
  for (const std::string& ext : extensions) {
    std::string candidate = path + ext;
    if (is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// cmd does not split its command line the C runtime's way: see `cmd_command_line`.
std::string _command_line(const std::vector<std::string>& argv) {
  return is_cmd(argv[0]) ? cmd_command_line(argv) : windows_command_line(argv);
}

[[noreturn]] void _fail(DWORD error, const std::string& what) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

// Starts `argv` with the creation flags (suspended, a new console) in `directory`, or in
// ours when it has no value; the caller owns the handles it gets back.
PROCESS_INFORMATION _start(const std::vector<std::string>& argv, STARTUPINFOW& startup, DWORD flags,
                           const std::optional<std::string>& directory = {}) {
  if (argv.empty()) _fail(ERROR_INVALID_PARAMETER, "empty command");
  // Our own PATH and PATHEXT search first; what it cannot find is left to the system's
  // search (the program's folder, the system folders), as for "explorer" or "cmd".
  const std::optional<std::string> program = find_executable(argv[0]);
  const std::wstring application = program ? widen(*program) : std::wstring();
  std::wstring command_line = widen(_command_line(argv));
  const std::wstring wide_directory = directory ? widen(*directory) : std::wstring();
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program ? application.c_str() : nullptr, command_line.data(), nullptr,
                        nullptr, TRUE, flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        directory ? wide_directory.c_str() : nullptr, &startup, &info)) {
    _fail(::GetLastError(), "cannot start " + argv[0]);
  }
  return info;
}

int _exit_status(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return -1;
  return static_cast<int>(code);
}

HANDLE _inheritable_std_handle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

Handle _open_null(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// Starts `argv` outside this process's job where the job allows it, with standard input from
// the null device and both outputs to our standard error, or with a console of its own and
// that console's streams; our own standard input and output are not inherited (they may be
// another program's pipe). Without a console of its own it starts in a process group of its
// own; a new console is enough, and keeps Ctrl+C working inside it.
// Gives the new process's handle.
Handle _start_detached(const std::vector<std::string>& argv, const RunOptions& options) {
  Handle null_in = _open_null(false);
  const HANDLE err = _inheritable_std_handle(STD_ERROR_HANDLE);
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && handle != err) {
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  DWORD flags = CREATE_NEW_CONSOLE;
  if (!options.new_console) {
    flags = CREATE_NEW_PROCESS_GROUP;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in.h;
    startup.hStdOutput = err;
    startup.hStdError = err;
  }
  PROCESS_INFORMATION info{};
  try {
    info = _start(argv, startup, flags | CREATE_BREAKAWAY_FROM_JOB, options.working_directory);
  } catch (const std::system_error& error) {
    // A job without JOB_OBJECT_LIMIT_BREAKAWAY_OK refuses the breakaway.
    if (error.code().value() != ERROR_ACCESS_DENIED) throw;
    info = _start(argv, startup, flags, options.working_directory);
  }
  Handle thread(info.hThread);
  return Handle(info.hProcess);
}

// Reads a pipe to its end on a thread of its own, so the caller can wait with a time limit.
struct PipeReader {
  HANDLE pipe;
  size_t max_output;
  std::string out;

  static DWORD WINAPI run(LPVOID self) {
    auto* reader = static_cast<PipeReader*>(self);
    char buffer[4096];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(reader->pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
      const size_t room = reader->max_output - std::min(reader->max_output, reader->out.size());
      reader->out.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    return 0;
  }
};

}  // namespace

std::optional<std::string> find_executable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::vector<std::string> extensions =
      _split(get_env("PATHEXT").value_or(std::string(kDefaultPathext)));
  if (name.find_first_of("/\\:") != std::string_view::npos) {
    return _with_extensions(std::string(name), extensions);
  }
  for (const std::string& dir : _split(get_env("PATH").value_or(""))) {
    if (auto found = _with_extensions(join(dir, name), extensions)) return found;
  }
  return std::nullopt;
}

int run(const std::vector<std::string>& argv, const RunOptions& options) {
  if (options.detach) {
    static_cast<void>(_start_detached(argv, options));
    return 0;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // A console of its own comes with its own streams; handing ours over would make a cmd in
  // it read its commands from our input instead of its window.
  if (!options.new_console) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = _inheritable_std_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = _inheritable_std_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = _inheritable_std_handle(STD_ERROR_HANDLE);
  }
  const PROCESS_INFORMATION info = _start(
      argv, startup, options.new_console ? CREATE_NEW_CONSOLE : 0, options.working_directory);
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  ::WaitForSingleObject(process.h, INFINITE);
  return _exit_status(process.h);
}

std::optional<int> run_detached_within(const std::vector<std::string>& argv,
                                       const RunOptions& options,
                                       std::chrono::duration<double> limit) {
  const Handle process = _start_detached(argv, options);
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
  const DWORD wait = static_cast<DWORD>(std::clamp<long long>(millis, 0, INFINITE - 1));
  // Closing the handle leaves a process that still runs alone.
  if (::WaitForSingleObject(process.h, wait) != WAIT_OBJECT_0) return std::nullopt;
  return _exit_status(process.h);
}

CaptureResult run_capture(const std::vector<std::string>& argv, const CaptureOptions& options) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle read_end, write_end;
  if (!::CreatePipe(&read_end.h, &write_end.h, &sa, 0)) _fail(::GetLastError(), "pipe");
  ::SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
  // Error output, when captured, through a pipe of its own.
  Handle err_read, err_write;
  if (options.capture_stderr) {
    if (!::CreatePipe(&err_read.h, &err_write.h, &sa, 0)) _fail(::GetLastError(), "pipe");
    ::SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  }
  Handle null_in = _open_null(false);
  Handle null_err = options.discard_stderr && !options.capture_stderr ? _open_null(true) : Handle();

  // Every process the child starts stays in its job, so closing the job ends them all.
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.h == nullptr) _fail(::GetLastError(), "job object");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in.h;
  startup.hStdOutput = write_end.h;
  startup.hStdError = options.capture_stderr   ? err_write.h
                      : options.discard_stderr ? null_err.h
                                               : _inheritable_std_handle(STD_ERROR_HANDLE);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const PROCESS_INFORMATION info = _start(argv, startup, CREATE_SUSPENDED);
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  ::AssignProcessToJobObject(job.h, process.h);
  ::ResumeThread(thread.h);
  write_end.reset();
  err_write.reset();

  const auto millis_left = [&]() -> DWORD {
    if (!options.time_limit) return INFINITE;
    const auto left = *options.time_limit - (Clock::now() - start);
    if (left <= std::chrono::duration<double>::zero()) return 0;
    return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  };

  // A reader thread per captured stream; standard output's first.
  PipeReader readers[2] = {{read_end.h, options.max_output, {}},
                           {err_read.h, options.max_output, {}}};
  Handle reader_threads[2];
  const size_t reader_count = options.capture_stderr ? 2 : 1;
  for (size_t i = 0; i < reader_count; ++i) {
    reader_threads[i].h = ::CreateThread(nullptr, 0, &PipeReader::run, &readers[i], 0, nullptr);
    if (reader_threads[i].h == nullptr) {
      const DWORD error = ::GetLastError();
      ::TerminateJobObject(job.h, 1);
      for (size_t j = 0; j < i; ++j) ::WaitForSingleObject(reader_threads[j].h, INFINITE);
      _fail(error, "reader thread");
    }
  }

  CaptureResult result;
  // First the output ends (every writer closed the pipes), then the child ends.
  for (size_t i = 0; i < reader_count && !result.timed_out; ++i) {
    result.timed_out = ::WaitForSingleObject(reader_threads[i].h, millis_left()) != WAIT_OBJECT_0;
  }
  if (!result.timed_out && ::WaitForSingleObject(process.h, millis_left()) != WAIT_OBJECT_0) {
    result.timed_out = true;
  }
  // Ends the child and anything it left running; their pipe ends close with them.
  ::TerminateJobObject(job.h, 1);
  ::WaitForSingleObject(process.h, INFINITE);
  for (size_t i = 0; i < reader_count; ++i) {
    if (::WaitForSingleObject(reader_threads[i].h, 1000) != WAIT_OBJECT_0) {
      ::CancelSynchronousIo(reader_threads[i].h);
      ::WaitForSingleObject(reader_threads[i].h, INFINITE);
    }
  }
  result.out = std::move(readers[0].out);
  result.err = std::move(readers[1].out);
  result.status = result.timed_out ? -1 : _exit_status(process.h);
  return result;
}

void reset_child_signal() {}

FeedResult run_feeding(const std::vector<std::string>&, std::string_view,
                       const std::vector<std::string>&, std::chrono::duration<double>) {
  // The clipboard is the only user, and on Windows it is reached through the system itself.
  throw std::system_error(ERROR_CALL_NOT_IMPLEMENTED, std::system_category(), "run_feeding");
}

}  // namespace vantrel::sys

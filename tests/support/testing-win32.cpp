// What the test helpers do differently on Windows: temporary folders, running a binary with
// CreateProcessW and an exact environment block.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/testing.h"
#include "vantrel/sys/cmdline.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/wide-win32.h"

namespace fs = std::filesystem;

namespace vantrel::testing {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const fs::path base = fs::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path candidate = base / ("vantrel-test-" + std::to_string(::GetCurrentProcessId()) +
                                       "-" + std::to_string(counter++));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = sys::from_path(fs::absolute(candidate).make_preferred());
      return;
    }
    if (attempt > 1000) throw std::runtime_error("cannot create a temporary folder");
  }
}

namespace {

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  void close() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

void _pipe(Handle& read_end, Handle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (!::CreatePipe(&read_end.h, &write_end.h, &sa, 0)) throw std::runtime_error("pipe");
  ::SetHandleInformation(child_reads ? write_end.h : read_end.h, HANDLE_FLAG_INHERIT, 0);
}

void _read_all(HANDLE pipe, std::string& out) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
}

}  // namespace

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
  Handle in_read, in_write, out_read, out_write, err_read, err_write;
  _pipe(in_read, in_write, true);
  _pipe(out_read, out_write, false);
  _pipe(err_read, err_write, false);
  if (options.stdout_file) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const std::wstring name = sys::widen(*options.stdout_file);
    const HANDLE file = ::CreateFileW(
        name.c_str(), options.stdout_file_read_only ? GENERIC_READ : GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot open " + *options.stdout_file);
    out_read.close();  // nothing to read
    out_write.close();
    out_write.h = file;
  }

  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring command_line = sys::widen(sys::windows_command_line(argv));
  // The environment block: NAME=value entries, each ended by a zero, and one zero more.
  std::wstring block;
  for (const auto& [key, value] : options.env) block += sys::widen(key + "=" + value) + L'\0';
  block += L'\0';
  const std::wstring cwd = options.cwd ? sys::widen(*options.cwd) : std::wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = err_write.h;
  PROCESS_INFORMATION info{};
  const std::wstring application = sys::widen(binary);
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(),
                        options.cwd ? cwd.c_str() : nullptr, &startup, &info)) {
    throw std::runtime_error("cannot start " + binary);
  }
  Handle process{info.hProcess};
  Handle thread{info.hThread};
  in_read.close();
  out_write.close();
  err_write.close();

  if (!options.stdin_text.empty()) {
    DWORD written = 0;
    ::WriteFile(in_write.h, options.stdin_text.data(),
                static_cast<DWORD>(options.stdin_text.size()), &written, nullptr);
  }
  in_write.close();

  RunResult result;
  std::thread err_reader([&] { _read_all(err_read.h, result.err); });
  if (out_read.h != nullptr) _read_all(out_read.h, result.out);
  err_reader.join();
  ::WaitForSingleObject(process.h, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.h, &code);
  result.status = static_cast<int>(code);
  return result;
}

std::string fake_path() {
  const std::string root = sys::get_env("SystemRoot").value_or("C:\\windows");
  return kFakeDir + ";" + root + "\\system32;" + root;
}

std::map<std::string, std::string> system_env() {
  std::map<std::string, std::string> env;
  for (const char* name : {"SystemRoot", "windir", "ComSpec", "PATHEXT", "TEMP", "TMP"}) {
    if (auto value = sys::get_env(name)) env[name] = *value;
  }
  return env;
}

bool folder_permissions_apply() { return false; }

std::string native_path(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string generic_path(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool symlinks_available() { return false; }

bool on_windows() { return true; }

}  // namespace vantrel::testing

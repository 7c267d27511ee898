// vantrel-browser-host.exe under Windows (or Wine): its pipes carry bytes untranslated both
// ways, and the programs it starts keep running after it has answered and ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "e2e-windows/windows_run.h"
#include "support/testing.h"
#include "vantrel/sys/cmdline.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::testing {
namespace {

const std::string kOrigin = "chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/";

std::string length_bytes(size_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  std::string out(sizeof value, '\0');
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// A JSON string's inside for a Windows path: each backslash doubled.
std::string json_path(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

RunResult run_host(const std::string& input, const std::map<std::string, std::string>& env,
                   const std::string& cwd) {
  RunOptions options;
  options.env = env;
  options.cwd = cwd;
  options.stdin_text = input;
  return run_binary(kBrowserHost, {kOrigin, "--parent-window=0"}, options);
}

// Text mode would read 0x1A as the end of the input and write 0x0A as 0x0D 0x0A. The request's
// length is 0x0D1A and its JSON holds CR LF; the profile's name is padded until the answer's
// length ends in the byte 0x0A.
TEST(WindowsBrowserHost, CarriesBytesUntranslatedBothWays) {
  TempDir tmp;
  std::string profile = tmp / "Users\\me";
  std::string answer;
  for (;; profile += 'x') {
    answer = "{\"ok\": true, \"path\": \"" + json_path(profile + "\\Google Drive\\My Drive") +
             "\", \"note\": null, \"source\": \"my_drive\"}";
    if (answer.size() % 256 == 0x0A) break;
  }
  make_dirs(profile + "\\Google Drive\\My Drive");

  std::string request =
      "{\"url\":\r\n\"https://drive.google.com/drive/my-drive\",\r\n\"open\": \"none\"}";
  request.append(0x0D1A - request.size(), '\n');
  const RunResult run = run_host(length_bytes(request.size()) + request,
                                 windows_env(profile, tmp / "fake.log"), tmp.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, length_bytes(answer.size()) + answer);
}

// An answer that cannot be written (standard output a file open for reading only) is a
// failure, said on standard error with the system's reason.
TEST(WindowsBrowserHost, AnAnswerThatCannotBeWrittenIsAFailure) {
  TempDir tmp;
  const std::string profile = tmp / "Users\\me";
  make_dirs(profile + "\\Google Drive\\My Drive");
  const std::string file = tmp / "read-only.txt";
  write_file(file);
  const std::string request =
      "{\"url\": \"https://drive.google.com/drive/my-drive\", \"open\": \"none\"}";
  RunOptions options;
  options.env = windows_env(profile, tmp / "fake.log");
  options.cwd = tmp.path();
  options.stdin_text = length_bytes(request.size()) + request;
  options.stdout_file = file;
  options.stdout_file_read_only = true;
  const RunResult run = run_binary(kBrowserHost, {kOrigin, "--parent-window=0"}, options);
  const std::string failed = "vantrel-browser-host: 標準出力に書き込めませんでした: ";
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with(failed)) << run.err;
  EXPECT_GT(run.err.size(), failed.size() + 1) << "the system's reason follows";
  EXPECT_EQ(read_file(file), "");
}

// Explorer here runs until the test lets it go: the answer came while it ran, and its word
// afterwards shows that the host's end did not end it.
TEST(WindowsBrowserHost, AnswersWhileTheProgramsRunAndLeavesThemRunning) {
  TempDir tmp;
  const std::string profile = tmp / "Users\\me";
  const std::string my_drive = profile + "\\Google Drive\\My Drive";
  make_dirs(my_drive);
  std::map<std::string, std::string> env = windows_env(profile, tmp / "fake.log");
  env["VANTREL_FAKE_EXPLORER_WAIT_FOR"] = tmp / "release";
  env["VANTREL_FAKE_EXPLORER_DONE"] = tmp / "done";
  const std::string request = "{\"url\": \"https://drive.google.com/drive/my-drive\"}";
  const RunResult run = run_host(length_bytes(request.size()) + request, env, tmp.path());
  const std::string answer = "{\"ok\": true, \"path\": \"" + json_path(my_drive) +
                             "\", \"note\": null, \"source\": \"my_drive\"}";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, length_bytes(answer.size()) + answer);
  EXPECT_EQ(read_file(tmp / "done"), "");

  write_file(tmp / "release");
  for (int i = 0; i < 3000 && read_file(tmp / "done").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(tmp / "done"), "done");
  EXPECT_EQ(read_fake_log(tmp / "fake.log"), (std::vector<FakeCall>{{"explorer", my_drive}}));
}

// Runs the host as a browser does: inside a job that ends every process in it when closed,
// with or without leave for them to break away. Returns the host's standard output; the job
// is closed once the host has ended.
std::string run_host_in_job(const std::string& input, const std::map<std::string, std::string>& env,
                            bool breakaway_ok) {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (breakaway_ok ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : 0);
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  ::CreatePipe(&in_read, &in_write, &sa, 0);
  ::CreatePipe(&out_read, &out_write, &sa, 0);
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  std::wstring block;
  for (const auto& [key, value] : env) block += sys::widen(key + "=" + value) + L'\0';
  block += L'\0';
  std::wstring command_line = sys::widen(sys::windows_command_line({kBrowserHost, kOrigin}));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = out_write;
  PROCESS_INFORMATION info{};
  const std::wstring application = sys::widen(kBrowserHost);
  EXPECT_TRUE(::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr,
                               &startup, &info));
  ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  DWORD n = 0;
  ::WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &n, nullptr);
  ::CloseHandle(in_write);
  std::string out;
  char buffer[4096];
  while (::ReadFile(out_read, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  ::CloseHandle(out_read);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(job);
  return out;
}

// A browser's job may let the host's programs leave it or not: either way the host starts
// them and answers; where they may leave, closing the job does not end them.
TEST(WindowsBrowserHost, StartsItsProgramsOutsideTheBrowsersJob) {
  for (const bool breakaway_ok : {true, false}) {
    SCOPED_TRACE(breakaway_ok ? "breakaway allowed" : "breakaway refused");
    TempDir tmp;
    const std::string profile = tmp / "Users\\me";
    const std::string my_drive = profile + "\\Google Drive\\My Drive";
    make_dirs(my_drive);
    std::map<std::string, std::string> env = windows_env(profile, tmp / "fake.log");
    env["VANTREL_FAKE_EXPLORER_WAIT_FOR"] = tmp / "release";
    env["VANTREL_FAKE_EXPLORER_DONE"] = tmp / "done";
    const std::string request = "{\"url\": \"https://drive.google.com/drive/my-drive\"}";
    const std::string answer = "{\"ok\": true, \"path\": \"" + json_path(my_drive) +
                               "\", \"note\": null, \"source\": \"my_drive\"}";
    EXPECT_EQ(run_host_in_job(length_bytes(request.size()) + request, env, breakaway_ok),
              length_bytes(answer.size()) + answer);
    EXPECT_EQ(read_fake_log(tmp / "fake.log"), (std::vector<FakeCall>{{"explorer", my_drive}}));
    write_file(tmp / "release");
    if (!breakaway_ok) continue;
    for (int i = 0; i < 3000 && read_file(tmp / "done").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(read_file(tmp / "done"), "done");
  }
}

}  // namespace
}  // namespace vantrel::testing

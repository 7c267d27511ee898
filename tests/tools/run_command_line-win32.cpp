// Runs one Windows command line the way the shell runs a registered command: CreateProcessW
// with the text as it is, no cmd in between.
//
//   vantrel_run_command_line [NAME=VALUE]... -- COMMAND_LINE
//
// Sets each variable in its own environment first (Wine sets USERPROFILE and the like at
// start, whatever the caller says); the command inherits them and the standard streams. Its
// exit status is the command's; 125 for a usage error, 126 when the command cannot start.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  int i = 1;
  for (; i < argc && std::wcscmp(argv[i], L"--") != 0; ++i) {
    const std::wstring assignment = argv[i];
    const size_t eq = assignment.find(L'=');
    if (eq == std::wstring::npos || eq == 0) break;
    ::SetEnvironmentVariableW(assignment.substr(0, eq).c_str(), assignment.c_str() + eq + 1);
  }
  if (i + 2 != argc || std::wcscmp(argv[i], L"--") != 0) {
    std::fputs("usage: vantrel_run_command_line [NAME=VALUE]... -- COMMAND_LINE\n", stderr);
    return 125;
  }
  std::wstring command_line = argv[i + 1];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    std::fprintf(stderr, "cannot start the command (error %lu)\n", ::GetLastError());
    return 126;
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 126;
  ::GetExitCodeProcess(info.hProcess, &code);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(info.hThread);
  return static_cast<int>(code);
}

// The Windows stand-in for the desktop programs the tool starts (explorer, wt). Copied under
// each name as NAME.exe; it records its argument vector, as the C runtime splits its command
// line, and answers as the test environment tells it:
//
//   VANTREL_FAKE_LOG            append one record per run: the name, then each argument, as
//                               UTF-8, separated by tabs; "\\", tab and line feed escaped
//   VANTREL_FAKE_<NAME>_STDOUT  text to print (NAME in upper case)
//   VANTREL_FAKE_<NAME>_STATUS  exit status (default 0)
//   VANTREL_FAKE_<NAME>_SLEEP   milliseconds to wait before answering
//   VANTREL_FAKE_<NAME>_WAIT_FOR  a file: first let go of the standard handles, then wait
//                               until the file exists (60 s at most)
//   VANTREL_FAKE_<NAME>_DONE    a file: once the waiting is over, write "done" to it
//   VANTREL_FAKE_CMDLINE_LOG    append the raw command line, as UTF-8, one line per run
//                               (cmd reads its command line raw, not as an argument vector)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::string env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value == nullptr ? std::string() : narrow(value);
}

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// This program's own name: its file name without ".exe", in lower case.
std::wstring own_name() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, n);
  path = path.substr(path.find_last_of(L"\\/") + 1);
  if (const size_t dot = path.rfind(L'.'); dot != std::wstring::npos) path.resize(dot);
  for (wchar_t& c : path) c = static_cast<wchar_t>(towlower(c));
  return path;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring name = own_name();
  const wchar_t* log = _wgetenv(L"VANTREL_FAKE_LOG");
  if (log != nullptr && *log != L'\0') {
    std::string line = escape(narrow(name));
    for (int i = 1; i < argc; ++i) line += "\t" + escape(narrow(argv[i]));
    line += "\n";
    if (FILE* f = _wfopen(log, L"ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  const wchar_t* cmdline_log = _wgetenv(L"VANTREL_FAKE_CMDLINE_LOG");
  if (cmdline_log != nullptr && *cmdline_log != L'\0') {
    const std::string line = narrow(::GetCommandLineW()) + "\n";
    if (FILE* f = _wfopen(cmdline_log, L"ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  std::wstring key = L"VANTREL_FAKE_";
  for (wchar_t c : name) key += static_cast<wchar_t>(towupper(c));
  const wchar_t* release = _wgetenv((key + L"_WAIT_FOR").c_str());
  if (release != nullptr && *release != L'\0') {
    // Stands for a program that keeps running after its caller, holding none of its pipes.
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      ::CloseHandle(::GetStdHandle(which));
      ::SetStdHandle(which, nullptr);
    }
    for (int i = 0; i < 6000 && ::GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES; ++i) {
      ::Sleep(10);
    }
    const wchar_t* done = _wgetenv((key + L"_DONE").c_str());
    if (done != nullptr && *done != L'\0') {
      if (FILE* f = _wfopen(done, L"wb")) {
        std::fputs("done", f);
        std::fclose(f);
      }
    }
  }
  const std::string sleep = env((key + L"_SLEEP").c_str());
  if (!sleep.empty()) ::Sleep(static_cast<DWORD>(std::atoi(sleep.c_str())));
  const std::string out = env((key + L"_STDOUT").c_str());
  if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
  const std::string status = env((key + L"_STATUS").c_str());
  return status.empty() ? 0 : std::atoi(status.c_str());
}

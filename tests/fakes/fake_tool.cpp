// A stand-in for the desktop programs the tool starts (osascript, open, xattr, xdg-open,
// explorer, cmd, wt, terminal emulators, notify-send, and WSL's explorer.exe and clip.exe).
// Installed under each of those names; it records its argument vector and answers as the test
// environment tells it:
//
//   VANTREL_FAKE_LOG            append one record per run: the name, then each argument,
//                               separated by tabs; "\\", tab and line feed escaped as \\ \t \n
//   VANTREL_FAKE_CWD_LOG        append the working folder it started in, one line per run,
//                               escaped as in the log
//   VANTREL_FAKE_<NAME>_STDOUT  text to print (NAME in upper case, "-" and "." as "_")
//   VANTREL_FAKE_<NAME>_STATUS  exit status (default 0)
//   VANTREL_FAKE_<NAME>_ANSWERS a file of answers chosen by the arguments, one a line:
//                               "needle<TAB>status<TAB>stdout<TAB>stderr", each field escaped as
//                               in the log. The first line whose needle occurs in an argument
//                               answers instead of _STDOUT and _STATUS (no line: those answer)
//   VANTREL_FAKE_<NAME>_WAIT_FOR  a file: first let go of the standard streams (the null
//                               device instead), then wait until the file exists (60 s at most)
//   VANTREL_FAKE_<NAME>_DONE    a file: once the waiting is over, write "pid=P sid=S" to it
//   VANTREL_FAKE_<NAME>_STDIN   a file: read standard input to its end and append it there
//   VANTREL_FAKE_<NAME>_LOCALE  a file: append "LANG=… LC_CTYPE=… LC_ALL=…" as found ("-" for
//                               one that is not set), one line per run
//   VANTREL_FAKE_<NAME>_LINGER  a file: leave a child behind, as xclip does to serve the
//                               selection, that keeps the standard streams it was given until
//                               the file exists (60 s at most), then writes "gone" to the
//                               file named by VANTREL_FAKE_<NAME>_DONE
//   VANTREL_FAKE_XATTR_MAP      xattr only: a file of "path<TAB>id" lines; `xattr -p NAME PATH`
//                               prints the id of PATH and exits 0, or exits 1 when it has none
//   VANTREL_FAKE_XATTR_MODE     xattr only: "sleep" (5 s first), "fail" (exit 1), "fork" (leave
//                               a child holding standard output for 5 s), "flood" (64 MiB of
//                               output), "garbage" (bytes that are not UTF-8)
//                               A map line "path<TAB>id<TAB>mode" gives one of these modes to
//                               that path alone; "raw" prints the id without a line break,
//                               "vanish" removes the path and exits 1.
//   VANTREL_FAKE_XATTR_DELAY_MS xattr only: milliseconds to wait before answering
//   VANTREL_FAKE_XATTR_CHILD_PIDS  xattr only: a file where "fork" appends its child's pid
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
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

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string env_key(const std::string& name) {
  std::string key;
  for (char c : name)
    key += (c == '-' || c == '.') ? '_'
                                  : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "VANTREL_FAKE_" + key;
}

void append(const std::string& path, const std::string& line) {
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

void record(const std::string& name, int argc, char** argv) {
  const std::string log = env("VANTREL_FAKE_LOG");
  if (!log.empty()) {
    std::string line = escape(name);
    for (int i = 1; i < argc; ++i) line += "\t" + escape(argv[i]);
    append(log, line + "\n");
  }
  const std::string cwd_log = env("VANTREL_FAKE_CWD_LOG");
  if (!cwd_log.empty()) {
    std::error_code error;
    append(cwd_log, escape(std::filesystem::current_path(error).string()) + "\n");
  }
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    fields.push_back(unescape(line.substr(start, tab - start)));
    start = tab + 1;
  }
  fields.push_back(unescape(line.substr(start)));
  return fields;
}

// An answer chosen by the arguments.
struct Answer {
  int status = 0;
  std::string out;
  std::string err;
};

// The first line of the answers file whose needle occurs in one of the arguments.
bool find_answer(const std::string& file, int argc, char** argv, Answer& answer) {
  std::ifstream answers(file);
  std::string line;
  while (std::getline(answers, line)) {
    const std::vector<std::string> fields = split_tabs(line);
    if (fields.size() != 4 || fields[0].empty()) continue;
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]).find(fields[0]) == std::string::npos) continue;
      answer = {std::atoi(fields[1].c_str()), fields[2], fields[3]};
      return true;
    }
  }
  return false;
}

// What the map file says of one path.
struct Mapped {
  bool found = false;
  std::string id;
  std::string mode;  ///< empty: answer normally
};

Mapped map_lookup(const std::string& path) {
  std::ifstream map(env("VANTREL_FAKE_XATTR_MAP"));
  std::string line;
  while (std::getline(map, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.substr(0, tab) != path) continue;
    const size_t mode_tab = line.find('\t', tab + 1);
    if (mode_tab == std::string::npos) return {true, line.substr(tab + 1), ""};
    return {true, line.substr(tab + 1, mode_tab - tab - 1), line.substr(mode_tab + 1)};
  }
  return {};
}

int xattr(int argc, char** argv) {
  const std::string delay = env("VANTREL_FAKE_XATTR_DELAY_MS");
  if (!delay.empty()) {
    const long ms = std::atol(delay.c_str());
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
  std::string mode = env("VANTREL_FAKE_XATTR_MODE");
  if (mode == "fail") return 1;
  Mapped mapped;
  if (argc == 4 && std::string(argv[1]) == "-p") mapped = map_lookup(argv[3]);
  if (mode.empty()) mode = mapped.mode;
  if (mode == "vanish") {
    std::error_code ignored;
    std::filesystem::remove_all(argv[3], ignored);
    return 1;
  }
  if (mode == "sleep") sleep(5);
  if (mode == "fork") {
    const pid_t child = fork();
    if (child == 0) {
      sleep(5);
      _exit(0);
    }
    const std::string pids = env("VANTREL_FAKE_XATTR_CHILD_PIDS");
    if (child > 0 && !pids.empty()) {
      if (FILE* f = std::fopen(pids.c_str(), "a")) {
        std::fprintf(f, "%d\n", static_cast<int>(child));
        std::fclose(f);
      }
    }
    return 0;
  }
  if (mode == "flood") {
    std::string chunk(1 << 16, 'x');
    for (int i = 0; i < 1024; ++i) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) return 1;
    }
    return 0;
  }
  if (mode == "garbage") {
    std::fputs("\xff\xfe\x80id\xc0\n", stdout);
    return 0;
  }
  if (argc != 4 || std::string(argv[1]) != "-p") return 1;
  if (!mapped.found) return 1;
  std::fputs(mapped.id.c_str(), stdout);
  if (mode != "raw") std::fputc('\n', stdout);
  return 0;
}

// Stands for a program that keeps running after its caller: it holds none of the caller's
// pipes, waits for the test's word, then tells the test that it was still there.
void wait_for_release(const std::string& release, const std::string& done) {
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
  for (int i = 0; i < 6000 && !std::filesystem::exists(release); ++i) {
    const timespec pause{0, 10'000'000L};
    nanosleep(&pause, nullptr);
  }
  if (done.empty()) return;
  if (FILE* f = std::fopen(done.c_str(), "w")) {
    std::fprintf(f, "pid=%d sid=%d\n", static_cast<int>(getpid()), static_cast<int>(getsid(0)));
    std::fclose(f);
  }
}

// The standard input to its end, appended to `file`.
void record_stdin(const std::string& file) {
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) text.append(buffer, n);
  append(file, text);
}

void record_locale(const std::string& file) {
  std::string line;
  for (const char* name : {"LANG", "LC_CTYPE", "LC_ALL"}) {
    const char* value = std::getenv(name);
    line += std::string(line.empty() ? "" : " ") + name + "=" + (value == nullptr ? "-" : value);
  }
  append(file, line + "\n");
}

// A child that holds the standard streams it inherited until `release` exists.
void linger(const std::string& release, const std::string& done) {
  std::fflush(stdout);
  if (fork() != 0) return;
  for (int i = 0; i < 6000 && !std::filesystem::exists(release); ++i) {
    const timespec pause{0, 10'000'000L};
    nanosleep(&pause, nullptr);
  }
  if (!done.empty()) append(done, "gone\n");
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = base_name(argv[0]);
  record(name, argc, argv);
  if (name == "xattr") return xattr(argc, argv);
  const std::string key = env_key(name);
  if (const std::string file = env(key + "_STDIN"); !file.empty()) record_stdin(file);
  if (const std::string file = env(key + "_LOCALE"); !file.empty()) record_locale(file);
  if (const std::string file = env(key + "_LINGER"); !file.empty())
    linger(file, env(key + "_DONE"));
  const std::string release = env(key + "_WAIT_FOR");
  if (!release.empty()) wait_for_release(release, env(key + "_DONE"));
  const std::string answers = env(key + "_ANSWERS");
  Answer answer;
  if (!answers.empty() && find_answer(answers, argc, argv, answer)) {
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    std::fwrite(answer.err.data(), 1, answer.err.size(), stderr);
    return answer.status;
  }
  const std::string out = env(key + "_STDOUT");
  if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
  const std::string status = env(key + "_STATUS");
  return status.empty() ? 0 : std::atoi(status.c_str());
}

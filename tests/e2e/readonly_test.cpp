// Whole runs under strace: the metadata lookup, the parent fallback, the shortcut folders, the
// openers and, on the simulated macOS build, the walk. A run opens no file for writing,
// creates, renames, removes or truncates nothing, makes no socket, starts only the programs
// the tool is meant to start, and leaves the fixture databases and trees as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/snapshot.h"
#include "support/testing.h"
#include "vantrel/sys/process.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "118020937151236541221";

// Programs a run may start: the tool itself (strace starts it), and the desktop programs and
// the walk's tool, on every platform.
const std::set<std::string> kAllowedPrograms = {
    "vantrel", "vantrel-sim-macos", "osascript", "open", "xattr", "xdg-open", "explorer", "cmd",
    "wt", "x-terminal-emulator", "gnome-terminal", "konsole", "xterm"};

// System calls that change the file system. Any of them in the trace is a fault.
const std::set<std::string> kChangingCalls = {
    "creat",  "unlink",   "unlinkat", "rename",  "renameat", "renameat2", "truncate",
    "ftruncate", "mkdir", "mkdirat",  "rmdir",   "link",     "linkat",    "symlink",
    "symlinkat", "chmod", "fchmod",   "fchmodat", "chown",   "fchown",    "lchown",
    "fchownat", "utime",  "utimes",   "utimensat", "futimesat", "mknod",  "mknodat",
    "setxattr", "lsetxattr", "fsetxattr", "removexattr", "lremovexattr", "fremovexattr"};

// Network calls: a run sends nothing anywhere, so it never makes a socket.
const std::set<std::string> kNetworkCalls = {"socket", "socketpair", "connect", "bind",
                                             "sendto", "sendmsg", "listen", "accept",
                                             "accept4"};

std::string call_name(const std::string& line) {
  // "1234 openat(AT_FDCWD, ...) = 3", or "1234 <... openat resumed>...".
  std::istringstream in(line);
  std::string pid, rest;
  in >> pid;
  std::getline(in, rest);
  rest.erase(0, rest.find_first_not_of(' '));
  if (rest.starts_with("<... ")) return rest.substr(5, rest.find(' ', 5) - 5);
  return rest.substr(0, rest.find('('));
}

// The first quoted argument of a call line.
std::string first_string(const std::string& line) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  return line.substr(open + 1, close - open - 1);
}

// What in a trace breaks the promises. The one allowed write-open is the client's
// shared-memory index ("-shm"), which SQLite opens to take its read locks while the client
// runs; /dev/null is where the walk's tool's error output goes.
std::vector<std::string> violations(const std::string& trace) {
  std::vector<std::string> found;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = call_name(line);
    if (kChangingCalls.count(name) || kNetworkCalls.count(name)) {
      found.push_back(line);
    } else if (name == "open" || name == "openat" || name == "openat2") {
      const bool writes = line.find("O_WRONLY") != std::string::npos ||
                          line.find("O_RDWR") != std::string::npos ||
                          line.find("O_CREAT") != std::string::npos ||
                          line.find("O_TRUNC") != std::string::npos;
      const std::string path = first_string(line.substr(line.find('(')));
      if (writes && !path.ends_with("/metadata_sqlite_db-shm") && path != "/dev/null") {
        found.push_back(line);
      }
    } else if (name == "execve") {
      const std::string program = fs::path(first_string(line)).filename().string();
      if (!kAllowedPrograms.count(program)) found.push_back(line);
    }
  }
  return found;
}

// The programs that were started (successful execve), in order.
std::vector<std::string> started(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (call_name(line) == "execve" && line.ends_with("= 0")) {
      out.push_back(fs::path(first_string(line)).filename().string());
    }
  }
  return out;
}

// The snapshot without the contents of the client's shared-memory index, which readers share.
std::map<std::string, std::string> stable_snapshot(const std::string& root) {
  std::map<std::string, std::string> snapshot = tree_snapshot(root);
  for (auto& [path, what] : snapshot) {
    if (path.ends_with("-shm")) what = "shared-memory index";
  }
  return snapshot;
}

TEST(ReadOnlyRun, NothingWrittenNoSocketOnlyNamedProgramsStarted) {
  const std::string strace = sys::find_executable("strace").value_or("");
  ASSERT_FALSE(strace.empty()) << "strace is missing (scripts/install-deps --test installs it)";

  struct Case {
    const char* label;
    std::string binary;
    sys::Platform platform;
    std::string id;
    std::vector<std::string> options;
    std::string expected;  // relative to the mount root
    std::vector<std::string> programs;  // started after the tool itself
  };
  const Case kCases[] = {
      {"metadata", kVantrel, sys::Platform::other, "1FolderB", {"--print-only"}, "My Drive/A/B",
       {}},
      {"parent fallback", kVantrel, sys::Platform::other, "1Missing", {"--print-only"},
       "My Drive/A", {}},
      {"shortcut folder", kVantrel, sys::Platform::other, "1Shortcut", {"--print-only"},
       ".shortcut-targets-by-id/1Shortcut", {}},
      {"openers", kVantrel, sys::Platform::other, "1FolderB", {"--open=both"}, "My Drive/A/B",
       {"xdg-open", "x-terminal-emulator"}},
      {"walk on macOS", kVantrelSimMacos, sys::Platform::macos, "1Walked",
       {"--print-only", "--no-notify"}, "My Drive/Walked", {"xattr"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    DriveHome home(tmp / "home", c.platform);
    const std::string root = home.add_mount("a@example.com");
    build_tree(root, {"My Drive/A/", "My Drive/Walked/", ".shortcut-targets-by-id/1Shortcut/"});
    {
      MetadataDb db(home.account_db_path(kAccount), Journal::wal_open);
      const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
      const std::int64_t a = db.add_folder("1FolderA", "A", top);
      db.add_folder("1FolderB", "B", a);
      db.add_folder("1Missing", "Gone", db.add_folder("1Unsynced", "Unsynced", a));
    }
    make_dirs(root + "/My Drive/A/B");
    write_file(tmp / "xattr.map", root + "/My Drive/Walked\t1Walked\n");
    const auto before = stable_snapshot(home.home());

    std::map<std::string, std::string> env = home.env();
    env["VANTREL_FAKE_XATTR_MAP"] = tmp / "xattr.map";
    // LeakSanitizer cannot run under a tracer; leaks are the sanitizer suite's concern.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    std::vector<std::string> args = {"-f", "-qq", "-o", tmp / "trace",
                                     "-e", "trace=%file,%network,%process,ftruncate",
                                     c.binary};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("https://drive.google.com/drive/folders/" + c.id);
    const RunResult run = run_binary(strace, args, {.env = env, .cwd = tmp.path()});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, fs::canonical(root + "/" + c.expected).string() + "\n");
    const std::string trace = read_file(tmp / "trace");
    EXPECT_EQ(violations(trace), std::vector<std::string>{});
    std::vector<std::string> programs = started(trace);
    ASSERT_FALSE(programs.empty()) << trace;
    EXPECT_EQ(programs.front(), fs::path(c.binary).filename().string());
    programs.erase(programs.begin());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    EXPECT_EQ(programs, c.programs);
    EXPECT_EQ(stable_snapshot(home.home()), before);
  }
}

}  // namespace
}  // namespace vantrel::testing

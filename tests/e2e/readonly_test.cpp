// Whole runs under strace: the metadata lookup, the parent fallback, the shortcut folders, the
// openers, the web address of a path (`--web`) and, on the simulated macOS build, the walk. A run opens no file for writing,
// creates, renames, removes or truncates nothing, makes no socket, starts only the programs
// the tool is meant to start, and leaves the fixture databases and trees as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/snapshot.h"
#include "support/testing.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/process.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "118020937151236541221";

// Programs a run may start: the tool itself (strace starts it), and the desktop programs, on
// every platform. The walk starts none.
const std::set<std::string> kAllowedPrograms = {
    "vantrel",  "vantrel-sim-macos", "osascript", "open",
    "xdg-open", "explorer",          "cmd",       "wt",
    "x-terminal-emulator", "gnome-terminal", "konsole", "xterm"};

// System calls that change the file system. Any of them in the trace is a fault.
const std::set<std::string> kChangingCalls = {
    "creat",     "unlink",    "unlinkat",  "rename",      "renameat",     "renameat2",   "truncate",
    "ftruncate", "mkdir",     "mkdirat",   "rmdir",       "link",         "linkat",      "symlink",
    "symlinkat", "chmod",     "fchmod",    "fchmodat",    "chown",        "fchown",      "lchown",
    "fchownat",  "utime",     "utimes",    "utimensat",   "futimesat",    "mknod",       "mknodat",
    "setxattr",  "lsetxattr", "fsetxattr", "removexattr", "lremovexattr", "fremovexattr"};

// Network calls: a run sends nothing anywhere, so it never makes a socket.
const std::set<std::string> kNetworkCalls = {"socket",  "socketpair", "connect", "bind",   "sendto",
                                             "sendmsg", "listen",     "accept",  "accept4"};

// A trace line without its pid (one file per process, so no line is split): the call's name.
std::string call_name(const std::string& line) { return line.substr(0, line.find('(')); }

// The first quoted argument of a call line.
std::string first_string(const std::string& line) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  return line.substr(open + 1, close - open - 1);
}

// The number a call returned ("... = 4"); -1 for an error or none.
long returned(const std::string& line) {
  const size_t eq = line.rfind(") = ");
  if (eq == std::string::npos) return -1;
  return std::strtol(line.c_str() + eq + 4, nullptr, 10);
}

// SQLite's own files beside a database in WAL mode that a reader opens read-write while the
// client runs: the shared-memory index, where a reader takes its read locks (and which the
// first process to open it resets), and the log, which a reader never writes. They must exist
// already (the connection would otherwise have been opened immutable); the snapshots prove
// they are not created and that the log is unchanged.
bool is_wal_reader_file(const std::string& path) {
  return path.ends_with("/metadata_sqlite_db-shm") || path.ends_with("/metadata_sqlite_db-wal");
}

// The trace of one process, by pid, from strace -ff.
std::map<long, std::string> read_traces(const std::string& dir) {
  std::map<long, std::string> traces;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("trace.")) continue;
    traces[std::strtol(name.c_str() + 6, nullptr, 10)] = read_file(entry.path().string());
  }
  return traces;
}

// What in the traces breaks the promises. Besides SQLite's WAL files, the one write-open
// allowed is /dev/null, where the walk's tool's error output goes.
std::vector<std::string> violations(const std::map<long, std::string>& traces) {
  std::vector<std::string> found;
  for (const auto& [pid, trace] : traces) {
    std::map<long, std::string> open_files;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      const std::string name = call_name(line);
      if (name == "ftruncate") {
        const long fd = std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        if (!open_files.count(fd) || !open_files[fd].ends_with("-shm")) found.push_back(line);
      } else if (kChangingCalls.count(name) || kNetworkCalls.count(name)) {
        found.push_back(line);
      } else if (name == "open" || name == "openat" || name == "openat2") {
        const std::string path = first_string(line);
        if (const long fd = returned(line); fd >= 0) open_files[fd] = path;
        const bool writes = line.find("O_WRONLY") != std::string::npos ||
                            line.find("O_RDWR") != std::string::npos ||
                            line.find("O_CREAT") != std::string::npos ||
                            line.find("O_TRUNC") != std::string::npos;
        if (writes && !is_wal_reader_file(path) && path != "/dev/null") found.push_back(line);
      } else if (name == "execve") {
        const std::string program = fs::path(first_string(line)).filename().string();
        if (!kAllowedPrograms.count(program)) found.push_back(line);
      }
    }
  }
  return found;
}

// The programs started (successful execve), in the order of their process ids.
std::vector<std::string> started(const std::map<long, std::string>& traces) {
  std::vector<std::string> out;
  for (const auto& [pid, trace] : traces) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (call_name(line) == "execve" && returned(line) == 0) {
        out.push_back(fs::path(first_string(line)).filename().string());
      }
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
  ASSERT_FALSE(strace.empty()) << "strace is missing (scripts/install-deps test installs it)";

  struct Case {
    const char* label;
    std::string binary;
    sys::Platform platform;
    std::string id;
    std::vector<std::string> options;
    std::string expected;               // relative to the mount root; with `web`, the address
    std::vector<std::string> programs;  // started after the tool itself
    std::string web = "";               // `--web` of this path below the mount root instead
  };
  const Case kCases[] = {
      {"metadata",
       kVantrel,
       sys::Platform::other,
       "1FolderB",
       {"--print-only"},
       "My Drive/A/B",
       {}},
      {"parent fallback",
       kVantrel,
       sys::Platform::other,
       "1Missing",
       {"--print-only"},
       "My Drive/A",
       {}},
      {"shortcut folder",
       kVantrel,
       sys::Platform::other,
       "1Shortcut",
       {"--print-only"},
       ".shortcut-targets-by-id/1Shortcut",
       {}},
      {"openers",
       kVantrel,
       sys::Platform::other,
       "1FolderB",
       {"--open=both"},
       "My Drive/A/B",
       {"xdg-open", "x-terminal-emulator"}},
      {"walk on macOS",
       kVantrelSimMacos,
       sys::Platform::macos,
       "1Walked",
       {"--print-only", "--no-notify"},
       "My Drive/Walked",
       {}},  // the walk reads the attribute itself
      {"web address",
       kVantrel,
       sys::Platform::other,
       "",
       {},
       "https://drive.google.com/drive/folders/1FolderB",
       {},
       "My Drive/A/B"},
      {"web address on macOS",
       kVantrelSimMacos,
       sys::Platform::macos,
       "",
       {},
       "https://drive.google.com/drive/folders/1FolderB",
       {},
       "My Drive/A/B"},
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
    ASSERT_EQ(set_xattr(root + "/My Drive/Walked", resolve::XATTR_ITEM_ID, "1Walked"), 0)
        << xattrs_refused(tmp.path());
    const auto before = stable_snapshot(home.home());

    std::map<std::string, std::string> env = home.env();
    // LeakSanitizer cannot run under a tracer; leaks are the sanitizer suite's concern.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    // One trace file per process (trace.<pid>), so that no line is split by another's.
    make_dirs(tmp / "traces");
    std::vector<std::string> args = {
        "-ff",   "-qq", "-o", tmp / "traces/trace", "-e", "trace=%file,%network,%process,ftruncate",
        c.binary};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.web.empty()) {
      args.push_back("https://drive.google.com/drive/folders/" + c.id);
    } else {
      args.insert(args.end(), {"--web", root + "/" + c.web});
    }
    RunOptions options;
    options.env = env;
    options.cwd = tmp.path();
    const RunResult run = run_binary(strace, args, options);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              (c.web.empty() ? fs::canonical(root + "/" + c.expected).string() : c.expected) + "\n");
    const std::map<long, std::string> traces = read_traces(tmp / "traces");
    EXPECT_EQ(violations(traces), std::vector<std::string>{});
    std::vector<std::string> programs = started(traces);
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.front(), fs::path(c.binary).filename().string());
    programs.erase(programs.begin());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    EXPECT_EQ(programs, c.programs);
    EXPECT_EQ(stable_snapshot(home.home()), before);
  }
}

}  // namespace
}  // namespace vantrel::testing

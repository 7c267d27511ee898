// The extended-attribute walk costs one `xattr` run per entry. Measured here over a generated
// tree of 5,000 entries with a fake `xattr` that exits 1 at once, beside the floor: a bare
// posix_spawn + waitpid loop starting the same fake tool as often.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/walk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 99;
constexpr int kEntries = kFolders * (1 + kFilesPerFolder);

// A mount root holding kFolders folders of kFilesPerFolder files each, with the fake tool
// first on PATH; removed at exit.
struct Tree {
  std::string root;
  std::vector<std::string> entries;

  Tree() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-walk-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = fs::path(root) / ("folder-" + std::to_string(d));
      fs::create_directory(folder);
      entries.push_back(folder.string());
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const fs::path file = folder / ("file-" + std::to_string(f) + ".txt");
        std::ofstream(file) << "x";
        entries.push_back(file.string());
      }
    }
    ::setenv("PATH", VANTREL_FAKE_DIR ":/usr/bin:/bin", 1);
    ::setenv("VANTREL_FAKE_XATTR_MODE", "fail", 1);
    ::unsetenv("VANTREL_FAKE_LOG");
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Tree& tree() {
  static const Tree instance;
  return instance;
}

void BM_XattrWalk(benchmark::State& state) {
  const Tree& t = tree();
  const vantrel::resolve::WalkOptions options{
      .max_entries = kEntries, .timeout_sec = 1e9, .include_shared = true};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::resolve::resolve_via_xattr_walk({t.root}, "absent", options));
  }
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XattrWalk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SpawnFloor(benchmark::State& state) {
  const Tree& t = tree();
  const std::string tool = VANTREL_FAKE_DIR "/xattr";
  const std::string name(vantrel::resolve::XATTR_ITEM_ID);
  for (auto _ : state) {
    for (const std::string& entry : t.entries) {
      char* argv[] = {const_cast<char*>("xattr"), const_cast<char*>("-p"),
                      const_cast<char*>(name.c_str()), const_cast<char*>(entry.c_str()), nullptr};
      pid_t pid = -1;
      if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) {
        state.SkipWithError("posix_spawn failed");
        return;
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpawnFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

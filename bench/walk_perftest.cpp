// The extended-attribute walk in the process, over a generated tree of 5,000 entries of which
// every tenth carries an item id, beside the floor of walk_floor.h over the same tree.
// scripts/bench times the whole tool on 50,000 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/walk.h"
#include "walk_floor.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 99;
constexpr int kEntries = kFolders * (1 + kFilesPerFolder);
const std::string kAttribute = "user." + std::string(vantrel::resolve::XATTR_ITEM_ID);

// A mount root holding kFolders folders of kFilesPerFolder files each; removed at exit.
struct Tree {
  std::string root;

  Tree() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-walk-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    int n = 0;
    const auto add = [&](const fs::path& entry) {
      if (++n % 10 != 0) return;
      const std::string id = "1Other" + std::to_string(n);
      ::setxattr(entry.c_str(), kAttribute.c_str(), id.data(), id.size(), 0);
    };
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = fs::path(root) / ("folder-" + std::to_string(d));
      fs::create_directory(folder);
      add(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const fs::path file = folder / ("file-" + std::to_string(f) + ".txt");
        std::ofstream(file) << "x";
        add(file);
      }
    }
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
BENCHMARK(BM_XattrWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkFloor(benchmark::State& state) {
  const Tree& t = tree();
  for (auto _ : state) {
    long hits = 0;
    benchmark::DoNotOptimize(vantrel::bench::walk_floor(t.root, kAttribute.c_str(), hits));
  }
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

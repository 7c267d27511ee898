// Builds the macOS Drive home that `make bench` times the attribute walk on: one mount root
// whose "My Drive" holds folders over four levels and files, ENTRIES entries in all (the first
// walk's whole allowance by default), no metadata database and an empty shortcut folder. Every
// tenth entry in walking order carries the item-id attribute of another item; the entry
// walked last carries "1BenchWalkTarget". Prints the path the tool must print for it.
//
//   make_walk_fixture DIR [ENTRIES]    (the home is DIR/home)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/fs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "1BenchWalkTarget";

// Branching of the folders below "My Drive", level by level, and the files in each folder of
// a level; what is left of ENTRIES goes into the deepest folders.
constexpr int kFoldersPerLevel[] = {20, 10, 5};
constexpr int kFilesPerLevel[] = {7, 3, 0};

// The walk's order: each directory's folders, then its files, in listing order; then its
// folders' trees, in listing order.
void _walking_order(const std::string& dir, std::vector<std::string>& out) {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  const auto listing = vantrel::sys::list_dir(dir);
  if (!listing) return;
  for (const vantrel::sys::DirEntry& entry : *listing) {
    (entry.is_dir ? folders : files).push_back(dir + "/" + entry.name);
  }
  out.insert(out.end(), folders.begin(), folders.end());
  out.insert(out.end(), files.begin(), files.end());
  for (const std::string& folder : folders) _walking_order(folder, out);
}

void _touch(const fs::path& file) { std::ofstream(file) << "x"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_walk_fixture DIR [ENTRIES]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long total = argc > 2 ? std::atol(argv[2]) : 50'000;
  fs::remove_all(dir + "/home");
  vantrel::testing::DriveHome home(dir + "/home", vantrel::sys::Platform::macos);
  const std::string root = home.add_mount("bench@example.com");
  const fs::path my_drive = fs::path(root) / "My Drive";

  // The root's "My Drive" and (empty) ".shortcut-targets-by-id" are entries too.
  long count = 2;
  std::vector<fs::path> level{my_drive};
  for (size_t depth = 0; depth < std::size(kFoldersPerLevel); ++depth) {
    std::vector<fs::path> next;
    for (const fs::path& folder : level) {
      for (int f = 0; f < kFilesPerLevel[depth]; ++f, ++count) {
        _touch(folder / ("note-" + std::to_string(f) + ".txt"));
      }
      for (int d = 0; d < kFoldersPerLevel[depth]; ++d, ++count) {
        next.push_back(folder / ("folder-" + std::to_string(d)));
        fs::create_directory(next.back());
      }
    }
    level = std::move(next);
  }
  for (size_t i = 0; count < total; ++count, ++i) {
    _touch(level[i % level.size()] / ("file-" + std::to_string(i / level.size()) + ".txt"));
  }

  std::vector<std::string> order;
  _walking_order(root, order);
  if (static_cast<long>(order.size()) != total) {
    std::fprintf(stderr, "make_walk_fixture: %zu entries instead of %ld\n", order.size(), total);
    return 1;
  }
  for (size_t i = 0; i < order.size(); ++i) {
    const bool last = i + 1 == order.size();
    if (!last && i % 10 != 9) continue;
    const std::string id = last ? kTarget : "1BenchOther" + std::to_string(i);
    if (const int error = vantrel::testing::set_xattr(order[i], vantrel::resolve::XATTR_ITEM_ID,
                                                      id)) {
      std::fprintf(stderr, "make_walk_fixture: %s: %s\n", order[i].c_str(), std::strerror(error));
      return 1;
    }
  }
  const std::string& last = order.back();
  std::printf("%s\n", vantrel::sys::is_regular_file(last)
                          ? fs::path(last).parent_path().string().c_str()
                          : last.c_str());
  return 0;
}

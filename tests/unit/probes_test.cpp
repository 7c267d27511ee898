#include "vantrel/resolve/probes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testing.h"

namespace vantrel::resolve {
namespace {

using testing::make_dirs;
using testing::make_symlink;
using testing::TempDir;
using testing::write_file;

TEST(Exists, CountsDanglingLinksAsPresent) {
  TempDir tmp;
  write_file(tmp / "file");
  make_dirs(tmp / "dir");
  EXPECT_TRUE(_exists(tmp / "file"));
  EXPECT_TRUE(_exists(tmp / "dir"));
  if (testing::symlinks_available()) {
    make_symlink(tmp / "nowhere", tmp / "dangling");
    EXPECT_TRUE(_exists(tmp / "dangling"));
  }
  EXPECT_FALSE(_exists(tmp / "missing"));
  EXPECT_FALSE(_exists(tmp / "file/below"));
}

TEST(FinalizePath, GivesTheResolvedFolderForFilesAndKeepsWhatIsMissing) {
  if (!testing::symlinks_available()) GTEST_SKIP() << "every path here goes through a link";
  TempDir tmp;
  write_file(tmp / "real/docs/report.txt");
  make_dirs(tmp / "real/folder");
  write_file(tmp / "elsewhere/target.txt");
  make_symlink(tmp / "real", tmp / "link");  // every path below goes through a link
  make_symlink(tmp / "elsewhere/target.txt", tmp / "real/docs/shortcut.txt");
  make_symlink(tmp / "nowhere", tmp / "real/dangling");
  struct Case {
    const char* path;
    bool is_folder;
    std::string expected;
  };
  const Case kCases[] = {
      {"link/docs/report.txt", false, tmp / "real/docs"},
      {"link/docs/report.txt", true, tmp / "real/docs/report.txt"},
      // A link to a file in another folder: the folder holding the link.
      {"link/docs/shortcut.txt", false, tmp / "real/docs"},
      {"link/folder", false, tmp / "real/folder"},
      {"link/missing", false, tmp / "link/missing"},
      {"link/dangling", false, tmp / "link/dangling"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(_finalize_path(tmp / c.path, c.is_folder), c.expected);
  }
}

TEST(ShortcutCandidates, GivesTheIdsVariantsInTheShortcutFolder) {
  using testing::native_path;
  EXPECT_EQ(shortcut_candidates(native_path("/m/root"), "1AbC_-9"),
            (std::vector<std::string>{native_path("/m/root/.shortcut-targets-by-id/1AbC_-9")}));
  // A decomposed é gives itself, then its composed form.
  EXPECT_EQ(shortcut_candidates(native_path("/m/root"), "e\xCC\x81"),
            (std::vector<std::string>{native_path("/m/root/.shortcut-targets-by-id/e\xCC\x81"),
                                      native_path("/m/root/.shortcut-targets-by-id/\xC3\xA9")}));
}

std::string _deep(const std::string& base, int levels) {
  std::string path = base;
  for (int i = 1; i <= levels; ++i) path += testing::native_path("/m" + std::to_string(i));
  return path;
}

TEST(NearestExistingAncestor, WalksUpToAFolderInsideTheStopFolder) {
  TempDir tmp;
  make_dirs(tmp / "Drive/a");
  make_dirs(tmp / "Drive2/x");
  write_file(tmp / "Drive/file.txt");
  const bool links = testing::symlinks_available();
  if (links) {
    make_symlink(tmp / "nowhere", tmp / "Drive/a/dangling");
    make_symlink(tmp / "Drive", tmp / "DriveLink");
    make_symlink(tmp / "Drive2", tmp / "Drive/out");  // a folder below that leads outside
  }
  struct Case {
    std::string label;
    std::string path;
    std::optional<std::string> stop;
    std::optional<std::string> expected;
    bool needs_links = false;
  };
  const Case kCases[] = {
      {"only a exists", tmp / "Drive/a/b/c", tmp / "Drive", tmp / "Drive/a"},
      {"nothing below the stop", tmp / "Drive/x/y", tmp / "Drive", tmp / "Drive"},
      {"existing folder is itself", tmp / "Drive/a", tmp / "Drive", tmp / "Drive/a"},
      {"a file on the way", tmp / "Drive/file.txt/x", tmp / "Drive", tmp / "Drive"},
      {"a dangling link on the way", tmp / "Drive/a/dangling/x", tmp / "Drive", tmp / "Drive/a",
       true},
      // The stop folder is compared in resolved form; the path comes back as walked.
      {"stop folder given as a link", tmp / "DriveLink/a/b", tmp / "DriveLink", tmp / "DriveLink/a",
       true},
      {"link stop, real path", tmp / "Drive/a/b", tmp / "DriveLink", tmp / "Drive/a", true},
      {"path through a link stop", tmp / "DriveLink/a/q", tmp / "Drive", tmp / "DriveLink/a", true},
      {"Drive2 beside Drive", tmp / "Drive2/x/y", tmp / "Drive", std::nullopt},
      {"folder below leads outside", tmp / "Drive/out/x/y", tmp / "Drive", std::nullopt, true},
      {"stop folder missing", tmp / "Gone/a/b", tmp / "Gone", std::nullopt},
      {"no stop folder", tmp / "Drive2/x/y/z", std::nullopt, tmp / "Drive2/x"},
      {"no stop, up to an outer folder", tmp / "Gone/a/b", std::nullopt, tmp.path()},
      // The start (the candidate's folder) and 63 ancestors above it: 64 levels reach Drive.
      {"64 levels below", _deep(tmp / "Drive", 64), tmp / "Drive", tmp / "Drive"},
      {"65 levels below", _deep(tmp / "Drive", 65), tmp / "Drive", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.needs_links && !links) continue;
    const std::optional<std::string_view> stop =
        c.stop ? std::optional<std::string_view>(*c.stop) : std::nullopt;
    EXPECT_EQ(nearest_existing_ancestor(c.path, stop), c.expected);
  }
}

}  // namespace
}  // namespace vantrel::resolve

// Names that NTFS allows and UTF-8 cannot spell (an unpaired surrogate): a listing leaves them
// out, and a lookup that lists a folder holding one goes on with the other names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/fs.h"

namespace vantrel::sys {
namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;

// Makes a folder under `dir` whose name holds an unpaired high surrogate; false when the file
// system refuses the name.
bool make_unpaired_surrogate_folder(const std::string& dir) {
  const std::wstring path = (to_path(dir) / L"\xD800-unpaired").native();
  return ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

#define MAKE_UNPAIRED_SURROGATE_FOLDER_OR_SKIP(dir) \
  if (!make_unpaired_surrogate_folder(dir)) GTEST_SKIP() << "the file system refuses the name"

TEST(FsUnpairedSurrogate, ListingLeavesTheNameOut) {
  vt::TempDir tmp;
  MAKE_UNPAIRED_SURROGATE_FOLDER_OR_SKIP(tmp.path());
  vt::make_dirs(tmp / "Mine");
  vt::write_file(tmp / "note.txt");
  const auto entries = list_dir(tmp.path());
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> names;
  for (const DirEntry& entry : *entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Mine", "note.txt"}));
  // The name read with U+FFFD in place of the surrogate is another name.
  EXPECT_FALSE(is_dir(join(tmp.path(), "\xEF\xBF\xBD-unpaired")));
}

TEST(FsUnpairedSurrogate, MyDriveFolderIsFoundBesideSuchAName) {
  vt::TempDir tmp;
  MAKE_UNPAIRED_SURROGATE_FOLDER_OR_SKIP(tmp.path());
  vt::make_dirs(tmp / "Mine");
  vt::make_dirs(tmp / ".shortcut-targets-by-id");  // a stream root, whose own folder it is
  EXPECT_EQ(resolve::my_drive_path(tmp.path()), tmp / "Mine");
}

}  // namespace
}  // namespace vantrel::sys

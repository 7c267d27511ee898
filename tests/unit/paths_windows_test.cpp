// Path comparison and path texts on a real Windows build: drive letters, both separators,
// letter case.
#include <gtest/gtest.h>

#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"

namespace vantrel::resolve {
namespace {

bool real_windows() { return sys::kPlatform == sys::Platform::windows && !sys::kSimulated; }

TEST(WindowsPaths, SamePathIgnoresCaseAndSeparator) {
  if (!real_windows()) GTEST_SKIP() << "Windows paths";
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case kCases[] = {
      {"C:\\Users\\Me\\Google Drive", "c:/users/me/google drive", true},
      {"G:\\", "g:/", true},
      {"G:\\My Drive", "G:\\My Drive\\", true},
      {"G:\\マイドライブ\\Ab", "g:\\マイドライブ\\aB", true},
      {"G:\\My Drive", "H:\\My Drive", false},
      {"C:\\Drive", "C:\\Drive2", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(sys::same_path(c.a, c.b), c.same);
    EXPECT_EQ(sys::path_key(c.a) == sys::path_key(c.b), c.same);
  }
  EXPECT_TRUE(sys::is_within("c:/users/ME/Google Drive/x", "C:\\Users\\me"));
}

TEST(WindowsPaths, TextsAreInWindowsForm) {
  if (!real_windows()) GTEST_SKIP() << "Windows paths";
  EXPECT_EQ(sys::drive_root('G'), "G:\\");
  EXPECT_EQ(sys::join(sys::drive_root('G'), "My Drive"), "G:\\My Drive");
  EXPECT_EQ(sys::join("C:\\Users\\me", "Google Drive"), "C:\\Users\\me\\Google Drive");
  EXPECT_EQ(sys::parent("G:\\My Drive\\a.txt"), "G:\\My Drive");
  EXPECT_EQ(sys::filename("G:\\My Drive\\データ"), "データ");
}

}  // namespace
}  // namespace vantrel::resolve

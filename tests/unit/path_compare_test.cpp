#include "vantrel/sys/path_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "vantrel/sys/platform.h"

namespace vantrel::sys {
namespace {

TEST(SamePath, NameByNameAndWithoutCaseOnWindows) {
  struct Case {
    const char* a;
    const char* b;
    bool windows;
    bool elsewhere;
  };
  const Case kCases[] = {
      {"/x/My Drive", "/x/My Drive", true, true},
      {"/x//My Drive/", "/x/My Drive", true, true},
      {"/x/My Drive", "/x/my drive", true, false},
      {"/x/\xC3\x84", "/x/\xC3\xA4", true, false},  // Ä and ä
      {"G:/", "g:/", true, false},
      {"/x/My Drive", "/x/My Drive/sub", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    const bool expected = kPlatform == Platform::windows ? c.windows : c.elsewhere;
    EXPECT_EQ(same_path(c.a, c.b), expected);
    EXPECT_EQ(path_key(c.a) == path_key(c.b), expected);
  }
}

}  // namespace
}  // namespace vantrel::sys

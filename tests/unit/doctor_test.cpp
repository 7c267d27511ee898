// The age of a database as `--doctor` words it.
#include "vantrel/doctor.h"

#include <gtest/gtest.h>

namespace vantrel::doctor {
namespace {

TEST(DoctorAge, WordsEachRangeAtItsEdges) {
  struct Case {
    long long seconds;
    const char* text;
  };
  const Case kCases[] = {
      {-90, "1 分以内"},  // a clock set back: counts as now
      {0, "1 分以内"},       {59, "1 分以内"},          {60, "1 分前"},
      {3599, "59 分前"},     {3600, "1 時間前"},        {47 * 3600 + 3599, "47 時間前"},
      {48 * 3600, "2 日前"}, {400 * 86400, "400 日前"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(age_text(std::chrono::seconds(c.seconds)), c.text);
  }
}

}  // namespace
}  // namespace vantrel::doctor

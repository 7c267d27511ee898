// `--web PATH` on the command line: how its value is read and what it may not stand with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vantrel/cli.h"

namespace vantrel::cli {
namespace {

TEST(Parser, WebTakesOnePathAndNeitherAnAddressNorOpen) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> web;  // no value: a usage error
  };
  const Case kCases[] = {
      {{"--web", "Projects"}, "Projects"},
      {{"--web=My Drive/a b"}, "My Drive/a b"},
      {{"--we", "."}, "."},
      // The value is taken as it is, even when it looks like an option or an address.
      {{"--web", "-notes"}, "-notes"},
      {{"--web", "--print-only"}, "--print-only"},
      {{"--web", "https://drive.google.com/drive/my-drive"},
       "https://drive.google.com/drive/my-drive"},
      {{"--quiet", "--web", "x", "--no-notify"}, "x"},
      {{"--web", "x", "--web", "y"}, "y"},
      {{"--web"}, std::nullopt},
      {{"--web", "x", "https://drive.google.com/drive/my-drive"}, std::nullopt},
      {{"U", "--web=x"}, std::nullopt},
      {{"--web", "x", "--", "U"}, std::nullopt},
      {{"--web", "x", "--open", "none"}, std::nullopt},
      {{"--open=files", "--web", "x"}, std::nullopt},
  };
  const Parser parser = build_parser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseOutcome outcome = parser.parse(c.args);
    if (c.web) {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.error;
      EXPECT_EQ(outcome.options.web, c.web);
      EXPECT_EQ(outcome.options.url, std::nullopt);
    } else {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::usage_error);
      EXPECT_NE(outcome.error.find("--web"), std::string::npos) << outcome.error;
    }
  }
  EXPECT_NE(parser.help().find("--web PATH"), std::string::npos);
  EXPECT_NE(parser.usage().find("[--web PATH]"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::cli

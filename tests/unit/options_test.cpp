#include "vantrel/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

TEST(Parser, OptionsTable) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> url;
    std::string open = "files";
    bool print_only = false;
    bool no_fallback_parent = false;
    bool no_notify = false;
    bool no_promo = false;
    bool quiet = false;
    bool verbose = false;
  };
  const Case kCases[] = {
      {{}, std::nullopt},
      {{"U"}, "U"},
      {{"--pr", "U"}, "U", "files", true},
      {{"U", "--print-only"}, "U", "files", true},
      {{"--o", "both"}, std::nullopt, "both"},
      {{"--open=none"}, std::nullopt, "none"},
      {{"--op=terminal", "U"}, "U", "terminal"},
      {{"--open", "files", "--open", "none"}, std::nullopt, "none"},
      {{"--no-f", "--no-n", "--no-p", "--q"}, std::nullopt, "files", false, true, true, true, true},
      {{"--no-fallback-parent", "U", "--quiet"}, "U", "files", false, true, false, false, true},
      {{"--", "--quiet"}, "--quiet"},
      // No other option begins with "v": every prefix of --verbose is it.
      {{"-v", "U"}, "U", "files", false, false, false, false, false, true},
      {{"U", "--verbose"}, "U", "files", false, false, false, false, false, true},
      {{"--verb", "--pr"}, std::nullopt, "files", true, false, false, false, false, true},
      {{"--v", "--q", "U"}, "U", "files", false, false, false, false, true, true},
      {{"--", "-v"}, "-v"},
      {{"-"}, "-"},
      {{""}, ""},
  };
  const Parser parser = build_parser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseOutcome outcome = parser.parse(c.args);
    ASSERT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.error;
    const Options& o = outcome.options;
    EXPECT_EQ(o.url, c.url);
    EXPECT_EQ(o.open, run::open_mode_named(c.open));
    EXPECT_EQ(o.print_only, c.print_only);
    EXPECT_EQ(o.no_fallback_parent, c.no_fallback_parent);
    EXPECT_EQ(o.no_notify, c.no_notify);
    EXPECT_EQ(o.no_promo, c.no_promo);
    EXPECT_EQ(o.quiet, c.quiet);
    EXPECT_EQ(o.verbose, c.verbose);
  }
}

TEST(Parser, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome::Kind kind;
    const char* error_names;  // what the error line must name
  };
  using K = ParseOutcome::Kind;
  const Case kCases[] = {
      {{"--no"}, K::usage_error, "--no"},
      {{"--open"}, K::usage_error, "--open"},
      {{"U", "--open"}, K::usage_error, "--open"},
      {{"--open", "bogus"}, K::usage_error, "bogus"},
      {{"--open="}, K::usage_error, "--open"},
      {{"--open", "FILES"}, K::usage_error, "FILES"},
      {{"--open", "n"}, K::usage_error, "'n'"},
      {{"a", "b"}, K::usage_error, "b"},
      {{"--", "a", "b"}, K::usage_error, "b"},
      {{"--bogus"}, K::usage_error, "--bogus"},
      {{"-x"}, K::usage_error, "-x"},
      {{"U", "-xy"}, K::usage_error, "-x"},
      {{"--print-only=yes"}, K::usage_error, "--print-only"},
      {{"--verbose=yes"}, K::usage_error, "--verbose"},
      {{"-V"}, K::usage_error, "-V"},
      {{"-vx"}, K::usage_error, "-x"},
      {{"-vh"}, K::help, ""},
      {{"-h"}, K::help, ""},
      {{"--help"}, K::help, ""},
      {{"--h"}, K::help, ""},
      {{"U", "--print-only", "--help"}, K::help, ""},
  };
  const Parser parser = build_parser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseOutcome outcome = parser.parse(c.args);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_NE(outcome.error.find(c.error_names), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find('\n'), std::string::npos);
  }
}

TEST(Parser, HelpNamesEveryOptionWithItsText) {
  const std::string help = build_parser().help();
  for (const char* text :
       {"usage: vantrel", DESCRIPTION.data(), "drive.google.com / docs.google.com の URL",
        "--open {files,terminal,both,none}",
        "files=Finder/Explorer（既定）, terminal=ターミナル, both=両方, none=開かない",
        "--print-only", "解決したパスだけ表示", "--no-fallback-parent",
        "未同期時に存在する親フォルダへフォールバックしない（S4）", "--no-notify", "通知を出さない",
        "--no-promo", "ターミナルの2行リンクを出さない", "--quiet",
        "通知もプロモも出さない（VANTREL_QUIET=1 と同じ）", "-v, --verbose",
        "解決の各段階を標準エラーに表示（不具合の報告用）", "-h, --help", "[-v]",
        "vantrel-link --copy-web -- PATH...", "vantrel-link --open-web -- PATH..."}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

// `--web PATH…`: how its paths are read and what they may not stand with.
TEST(Parser, WebTakesPathsAndNeitherOpenNorPaste) {
  using Paths = std::vector<std::string>;
  struct Case {
    std::vector<std::string> args;
    std::optional<Paths> web;  // no value: a usage error
  };
  const Case kCases[] = {
      {{"--web", "Projects"}, Paths{"Projects"}},
      {{"--web=My Drive/a b"}, Paths{"My Drive/a b"}},
      {{"--we", "."}, Paths{"."}},
      // The value is taken as it is, even when it looks like an option or an address.
      {{"--web", "-notes"}, Paths{"-notes"}},
      {{"--web", "--print-only"}, Paths{"--print-only"}},
      {{"--web", "https://drive.google.com/drive/my-drive"},
       Paths{"https://drive.google.com/drive/my-drive"}},
      {{"--quiet", "--web", "x", "--no-notify", "--copy"}, Paths{"x"}},
      // Several paths, in the order given; the other arguments are paths too.
      {{"--web", "x", "--web", "y"}, Paths{"x", "y"}},
      {{"--web", "x", "y", "z"}, Paths{"x", "y", "z"}},
      {{"U", "--web=x"}, Paths{"x", "U"}},
      {{"--web", "x", "--", "-y", "--open"}, Paths{"x", "-y", "--open"}},
      {{"--web"}, std::nullopt},
      {{"--web", "x", "--open", "none"}, std::nullopt},
      {{"--open=files", "--web", "x"}, std::nullopt},
      {{"--web", "x", "--paste"}, std::nullopt},
  };
  const Parser parser = build_parser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseOutcome outcome = parser.parse(c.args);
    if (c.web) {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.error;
      EXPECT_EQ(outcome.options.web, *c.web);
      EXPECT_EQ(outcome.options.url, std::nullopt);
    } else {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::usage_error);
      EXPECT_NE(outcome.error.find("--web"), std::string::npos) << outcome.error;
    }
  }
  EXPECT_NE(parser.help().find("--web PATH"), std::string::npos);
  EXPECT_NE(parser.usage().find("[--web PATH]"), std::string::npos);
}

// `--doctor` checks the setup alone: with an address or `--web` it is a usage error.
TEST(Parser, DoctorStandsWithNeitherAnAddressNorWeb) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case kCases[] = {
      {{"--doctor"}, true},
      {{"--doc"}, true},
      {{"--verbose", "--doctor", "--quiet"}, true},
      {{"--doctor", "https://drive.google.com/drive/my-drive"}, false},
      {{"U", "--doctor"}, false},
      {{"--doctor", "--", "U"}, false},
      {{"--doctor", "--web", "x"}, false},
      {{"--web=x", "--doctor"}, false},
  };
  const Parser parser = build_parser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseOutcome outcome = parser.parse(c.args);
    if (c.ok) {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.error;
      EXPECT_TRUE(outcome.options.doctor);
    } else {
      EXPECT_EQ(outcome.kind, ParseOutcome::Kind::usage_error);
      EXPECT_NE(outcome.error.find("--doctor"), std::string::npos) << outcome.error;
    }
  }
  EXPECT_NE(parser.usage().find("[--doctor]"), std::string::npos);
}

// `--copy` stands with anything; `--paste` takes the place of the address.
TEST(Parser, CopyAndPaste) {
  const Parser parser = build_parser();
  const ParseOutcome both = parser.parse({"--paste", "--copy", "--print-only"});
  ASSERT_EQ(both.kind, ParseOutcome::Kind::options) << both.error;
  EXPECT_TRUE(both.options.paste);
  EXPECT_TRUE(both.options.copy);
  EXPECT_EQ(both.options.url, std::nullopt);
  const ParseOutcome copy = parser.parse({"https://drive.google.com/drive/my-drive", "--cop"});
  ASSERT_EQ(copy.kind, ParseOutcome::Kind::options) << copy.error;
  EXPECT_TRUE(copy.options.copy);
  EXPECT_FALSE(copy.options.paste);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--paste", "https://drive.google.com/drive/my-drive"},
        std::vector<std::string>{"vantrel://open", "--paste"},
        std::vector<std::string>{"--paste", "--", "x"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ParseOutcome outcome = parser.parse(args);
    EXPECT_EQ(outcome.kind, ParseOutcome::Kind::usage_error);
    EXPECT_NE(outcome.error.find("--paste"), std::string::npos) << outcome.error;
  }
  const ParseOutcome extra = parser.parse({"a", "b"});
  EXPECT_EQ(extra.kind, ParseOutcome::Kind::usage_error);
  EXPECT_EQ(extra.error, "余分な引数があります: b");
  for (const char* text : {"--copy", "--paste", "[--copy]", "[--paste]"}) {
    EXPECT_NE(parser.help().find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vantrel::cli

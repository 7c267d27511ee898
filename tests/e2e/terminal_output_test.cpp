// Output to a terminal is inert: names come from other people (a shared folder's title), and a
// terminal acts on the control characters in them (moving the cursor, retitling the window).
// On a terminal they are shown escaped; to a pipe or a file the path stays byte for byte, so
// that `cd "$(vantrel --print-only URL)"` keeps working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testing.h"

namespace vantrel {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string kMyDriveUrl = "https://drive.google.com/drive/my-drive";

// A home whose own name holds what a terminal acts on: an OSC retitling the window, a
// colour change, a right-to-left override, a C1 control (CSI), a byte that is no UTF-8 and a
// line break.
const std::string kHostileName =
    "h\x1b]0;pwned\x07"
    "\x1b[31m\xE2\x80\xAE"
    "\xC2\x9B\xFF"
    "cod.exe\nx";
const std::string kShownName = "h\\x1b]0;pwned\\x07\\x1b[31m\\u202e\\u009b\\xffcod.exe\\x0ax";

struct Home {
  TempDir tmp;
  Home() { testing::build_tree(tmp.path(), {kHostileName + "/Google Drive/My Drive/", "cwd/"}); }
  std::string my_drive(const std::string& name) const {
    return tmp.path() + "/" + name + "/Google Drive/My Drive";
  }
  RunResult run(const std::vector<std::string>& args, bool out_terminal, bool err_terminal) const {
    RunOptions options;
    options.env = {{"HOME", tmp / kHostileName},
                   {"PATH", testing::fake_path()},
                   {"VANTREL_FAKE_LOG", tmp / "fake.log"}};
    options.cwd = tmp / "cwd";
    options.stdout_terminal = out_terminal;
    options.stderr_terminal = err_terminal;
    return testing::run_binary(testing::kVantrel, args, options);
  }
};

TEST(TerminalOutput, PathIsEscapedOnATerminalAndExactElsewhere) {
  const Home home;
  struct Case {
    const char* name;
    bool out_terminal;
    std::string out;
  };
  const Case kCases[] = {
      {"to a terminal", true, home.my_drive(kShownName) + "\n"},
      {"to a pipe", false, home.my_drive(kHostileName) + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult run = home.run({"--print-only", kMyDriveUrl}, c.out_terminal, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(TerminalOutput, ErrorsEscapeWhatTheUserGaveAndKeepOurOwnLines) {
  const Home home;
  // An unknown option is echoed in the usage error.
  const RunResult bad = home.run({"--x\x1b[2J"}, false, true);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--x\\x1b[2J"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find('\x1b'), std::string::npos) << bad.err;

  const RunResult piped = home.run({"--x\x1b[2J"}, false, false);
  EXPECT_NE(piped.err.find("--x\x1b[2J"), std::string::npos) << piped.err;

  // The help is our own text of many lines: to a terminal it keeps its line breaks.
  const RunResult help = home.run({"--help"}, true, false);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, home.run({"--help"}, false, false).out);
  EXPECT_EQ(help.out.find("\\x0a"), std::string::npos);
}

// `--verbose` lines are read on a terminal even when they went to a file or a pipe first
// (a log, `less`): they are inert wherever they go, the same to a terminal as to a pipe.
TEST(TerminalOutput, TraceLinesAreInertWhereverTheyGo) {
  const Home home;
  const std::string mount_line =
      "[詳細] マウント 1: \"" + home.tmp.path() +
      "/h\\x1b]0;pwned\\x07\\x1b[31m\\u202e\\u009b\\xffcod.exe\\nx/Google "
      "Drive\"（ストリーミング、既定の場所）\n";
  for (const bool err_terminal : {false, true}) {
    SCOPED_TRACE(err_terminal ? "to a terminal" : "to a pipe");
    const RunResult run = home.run({"-v", "--print-only", kMyDriveUrl}, false, err_terminal);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(mount_line), std::string::npos) << run.err;
    for (const std::string raw : {"\x1b", "\x07", "\xC2\x9B", "\xE2\x80\xAE", "\xFF"}) {
      EXPECT_EQ(run.err.find(raw), std::string::npos) << ::testing::PrintToString(raw);
    }
  }
}

}  // namespace
}  // namespace vantrel

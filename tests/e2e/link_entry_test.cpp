// The entry the desktop starts for a "vantrel:" link (vantrel-link -- LINK), on this system:
// the command's run with every argument positional, its failure also shown as a notification
// through notify-send (recorded by the fake one on PATH), nothing shown on success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testing.h"

namespace vantrel {
namespace {

using testing::FakeCall;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string kMyDriveLink =
    "vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive";

// The notification a failure gives: notify-send with the title and the body as markup.
FakeCall notification(const std::string& body) {
  return {"notify-send", "--app-name=Vantrel", "--", "Vantrel", body};
}

// Runs vantrel-link in a fixture home holding My Drive, with `path` as PATH and the fake
// programs' runs recorded.
RunResult run_link(const TempDir& tmp, const std::vector<std::string>& args,
                   const std::string& path) {
  testing::build_tree(tmp.path(), {"home/Google Drive/My Drive/"});
  RunOptions options;
  options.env = {{"HOME", tmp / "home"}, {"PATH", path}, {"VANTREL_FAKE_LOG", tmp / "fake.log"}};
  return testing::run_binary(testing::kVantrelLink, args, options);
}

TEST(LinkEntry, FailuresAreNotifiedWithTheirLineAsMarkup) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string line;  // on standard error, and (as markup) the notification's body
    std::string body;
  };
  const std::string s1 = "[S1] このタブは Google Drive / Docs の URL ではありません。";
  const std::string extra = "vantrel: error: 余分な引数があります: ";
  const Case kCases[] = {
      {"no Drive address", {"--", "vantrel://open?url=https%3A%2F%2Fexample.com%2F"}, 1, s1, s1},
      // What an unescaped quote in a link makes of the registered command: still positional.
      {"a link cut into two", {"--", "vantrel:x", "--help"}, 2, extra + "--help", extra + "--help"},
      {"markup in the echoed text",
       {"--", "vantrel:x", "<b>&'\"</b>"},
       2,
       extra + "<b>&'\"</b>",
       extra + "&lt;b&gt;&amp;&apos;&quot;&lt;/b&gt;"},
      // notify-send would read \074 as "<" and \\ as one backslash: each backslash doubled.
      {"backslash escapes in the echoed text",
       {"--", "vantrel:x", "\\074b\\076C:\\\\x"},
       2,
       extra + "\\074b\\076C:\\\\x",
       extra + "\\\\074b\\\\076C:\\\\\\\\x"},
      // The notification goes over the session bus, which takes UTF-8 only.
      {"invalid UTF-8 in the echoed text",
       {"--", "vantrel:x",
        "a\xFF\xE3\x81"
        "b"},
       2,
       extra + "a\xFF\xE3\x81"
               "b",
       extra + "a\uFFFD\uFFFDb"},
      // Without the "--" an argument is still no option: no help, no other open mode.
      {"an option-like link without --", {"--open=none"}, 1, s1, s1},
      {"no link at all",
       {"--"},
       1,
       "[S12] URL が空です。Drive のタブで実行するか URL を渡してください。",
       "[S12] URL が空です。Drive のタブで実行するか URL を渡してください。"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const RunResult run = run_link(tmp, c.args, testing::fake_path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.line + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(testing::read_fake_log(tmp / "fake.log"),
              std::vector<FakeCall>{notification(c.body)});
  }
}

// The folder opened but its path could not be printed: a failure, notified as one.
TEST(LinkEntry, APathThatCannotBePrintedIsNotifiedAsAFailure) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  TempDir tmp;
  testing::build_tree(tmp.path(), {"home/Google Drive/My Drive/"});
  RunOptions options;
  options.env = {{"HOME", tmp / "home"},
                 {"PATH", testing::fake_path()},
                 {"VANTREL_FAKE_LOG", tmp / "fake.log"}};
  options.stdout_file = "/dev/full";
  const RunResult run = testing::run_binary(testing::kVantrelLink, {"--", kMyDriveLink}, options);
  const std::string line = "vantrel: 標準出力に書き込めませんでした: No space left on device";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, line + "\n");
  EXPECT_EQ(testing::read_fake_log(tmp / "fake.log"),
            (std::vector<FakeCall>{{"xdg-open", tmp / "home/Google Drive/My Drive"},
                                   notification(line)}));
}

TEST(LinkEntry, WithoutNotifySendAFailureOnlyReachesStandardError) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  TempDir tmp;
  // Only a fake xdg-open: no notify-send anywhere on PATH.
  const std::string bin = testing::make_fake_bin(tmp / "bin", {"xdg-open"});
  const RunResult run = run_link(tmp, {"--", "vantrel:x"}, bin);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "[S1] このタブは Google Drive / Docs の URL ではありません。\n");
  EXPECT_EQ(testing::read_fake_log(tmp / "fake.log"), std::vector<FakeCall>{});
}

TEST(LinkEntry, SuccessOpensTheFolderAndNotifiesNothing) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  TempDir tmp;
  const RunResult run = run_link(tmp, {"--", kMyDriveLink}, testing::fake_path());
  const std::string my_drive = tmp / "home/Google Drive/My Drive";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, my_drive + "\n");
  EXPECT_EQ(testing::read_fake_log(tmp / "fake.log"),
            (std::vector<FakeCall>{{"xdg-open", my_drive}}));
}

}  // namespace
}  // namespace vantrel

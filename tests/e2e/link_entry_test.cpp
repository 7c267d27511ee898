// The entry the desktop starts for a "vantrel:" link (vantrel-link -- LINK), on this system:
// the command's run with every argument positional, its failure also shown as a notification
// through notify-send (recorded by the fake one on PATH), nothing shown on success. And the
// file manager's verbs (vantrel-link --copy-web / --open-web -- PATH…).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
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

// A mount whose My Drive holds items with names a shell or an option parser would act on,
// all in the metadata database, and one folder the client has not uploaded yet.
class FileManagerHome {
 public:
  FileManagerHome() : home_(tmp_ / "home", sys::Platform::other), root_(home_.add_mount("a")) {
    testing::build_tree(root_, {"My Drive/-rf/", "My Drive/$HOME 'q' \"%PATH%\"/",
                                "My Drive/報告書.pdf", "My Drive/line\nbreak.txt",
                                "My Drive/unsynced/"});
    testing::MetadataDb db(home_.account_db_path("118020937151236541221"));
    const std::int64_t my_drive = db.add_folder("0AMyDrive", "My Drive");
    db.add_folder("1Dash", "-rf", my_drive);
    db.add_folder("1Hostile", "$HOME 'q' \"%PATH%\"", my_drive);
    db.add_file("1Report", "報告書.pdf", my_drive, "application/pdf");
    db.add_file("1Break", "line\nbreak.txt", my_drive);
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "item-" + std::to_string(i) + ".txt";
      testing::build_tree(root_, {"My Drive/" + name});
      db.add_file("1Item" + std::to_string(i), name, my_drive);
    }
  }

  std::string path(const std::string& relative) const { return root_ + "/My Drive/" + relative; }
  std::string log() const { return tmp_ / "fake.log"; }
  std::string clipboard() const { return tmp_ / "clipboard"; }

  // vantrel-link with the fake programs, an X display, and the folder My Drive as the working
  // folder (a file manager hands over absolute paths; a relative one must work as well).
  RunResult run(const std::vector<std::string>& args) const {
    RunOptions options;
    options.env = home_.env();
    options.env["DISPLAY"] = ":0";
    options.env["VANTREL_FAKE_LOG"] = log();
    options.env["VANTREL_FAKE_XCLIP_STDIN"] = clipboard();
    options.cwd = root_ + "/My Drive";
    return testing::run_binary(testing::kVantrelLink, args, options);
  }

 private:
  TempDir tmp_;
  testing::DriveHome home_;
  std::string root_;
};

std::string folder_url(const std::string& id) {
  return "https://drive.google.com/drive/folders/" + id;
}
std::string file_url(const std::string& id) {
  return "https://drive.google.com/file/d/" + id + "/view";
}

TEST(FileManagerVerbs, EachPathIsOnePositionalArgumentAndTheResultIsShown) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  const FakeCall xclip = {"xclip", "-selection", "clipboard", "-in"};
  const std::string copied = "Google ドライブのリンクをコピーしました";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the verb; "@x" is the path of My Drive/x
    int status;
    std::string out;
    std::string clipboard;             // empty: nothing copied
    std::vector<std::string> program;  // the calls expected besides the notifications
    std::vector<std::string> bodies;   // the notifications' bodies, in order; a failure's by
                                       // its start ("[Sx] PATH: ")
  };
  const std::string hostile = "$HOME 'q' \"%PATH%\"";
  std::vector<std::string> seven{"--copy-web", "--"};
  std::string seven_urls;
  for (int i = 1; i <= 6; ++i) {
    seven.push_back("@item-" + std::to_string(i) + ".txt");
    seven_urls += file_url("1Item" + std::to_string(i)) + "\n";
  }
  seven.push_back("@報告書.pdf");
  seven_urls += file_url("1Report");
  std::vector<std::string> over_the_limit{"--open-web", "--"};
  over_the_limit.resize(2 + 21, "@報告書.pdf");  // one more than the limit
  const Case kCases[] = {
      {"one file",
       {"--copy-web", "--", "@報告書.pdf"},
       0,
       file_url("1Report") + "\n",
       file_url("1Report"),
       {"xclip"},
       {copied + ": " + file_url("1Report")}},
      {"several, hostile names, in the order given",
       {"--copy-web", "--", "@" + hostile, "-rf", "@報告書.pdf"},
       0,
       folder_url("1Hostile") + "\n" + folder_url("1Dash") + "\n" + file_url("1Report") + "\n",
       folder_url("1Hostile") + "\n" + folder_url("1Dash") + "\n" + file_url("1Report"),
       {"xclip"},
       {copied + "（3 件）\n" + folder_url("1Hostile") + "\n" + folder_url("1Dash") + "\n" +
        file_url("1Report")}},
      // Without the "--" an option-like path is a path all the same.
      {"no --, a path like an option",
       {"--copy-web", "-rf"},
       0,
       folder_url("1Dash") + "\n",
       folder_url("1Dash"),
       {"xclip"},
       {copied + ": " + folder_url("1Dash")}},
      // A control character in a path is refused, even for a name the database holds.
      {"a name with a line break",
       {"--copy-web", "--", "@line\nbreak.txt"},
       1,
       "",
       "",
       {},
       {"[S10] @line\nbreak.txt: "}},
      {"one path unsynced: the others copied, the failure named",
       {"--copy-web", "--", "@unsynced", "@報告書.pdf"},
       1,
       file_url("1Report") + "\n",
       file_url("1Report"),
       {"xclip"},
       {copied + ": " + file_url("1Report"), "[S4] @unsynced: "}},
      {"open each in the browser",
       {"--open-web", "--", "@報告書.pdf", "-rf"},
       0,
       file_url("1Report") + "\n" + folder_url("1Dash") + "\n",
       "",
       {"xdg-open " + file_url("1Report"), "xdg-open " + folder_url("1Dash")},
       {}},
      {"nothing found: nothing opened",
       {"--open-web", "--", "@unsynced"},
       1,
       "",
       "",
       {},
       {"[S4] @unsynced: "}},
      // A long selection's notice counts its addresses and lists the first five.
      {"seven copied: five listed, the others counted",
       seven,
       0,
       seven_urls + "\n",
       seven_urls,
       {"xclip"},
       {copied + "（7 件）\n" + seven_urls.substr(0, seven_urls.find(file_url("1Item6"))) +
        "ほか 2 件"}},
      {"more to open than the limit: none opened, the limit named",
       over_the_limit,
       1,
       "",
       "",
       {},
       {"vantrel: ブラウザで一度に開けるのは 20 件までです（選んだ項目: 21 件）。どれも開いていま"
        "せん。項目を減らして、もう一度実行してください。"}},
      {"no path",
       {"--copy-web", "--"},
       2,
       "",
       "",
       {},
       {"vantrel: error: パスが渡されていません。"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FileManagerHome home;
    // "@x" (up to a ": " or the end) as the path of My Drive/x.
    const auto expand = [&](const std::string& text) {
      const size_t at = text.find('@');
      if (at == std::string::npos) return text;
      const size_t end = std::min(text.find(": ", at), text.size());
      return text.substr(0, at) + home.path(text.substr(at + 1, end - at - 1)) + text.substr(end);
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(expand(arg));
    const RunResult run = home.run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out) << run.err;
    std::ifstream in(home.clipboard(), std::ios::binary);
    const std::string clipboard((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(clipboard, c.clipboard);
    std::vector<std::string> programs;
    std::vector<std::string> bodies;
    for (const FakeCall& call : testing::read_fake_log(home.log())) {
      if (call.front() == "notify-send") {
        ASSERT_EQ(call.size(), 5u);
        bodies.push_back(call[4]);
      } else if (call.front() == "xclip") {
        EXPECT_EQ(call, xclip);
        programs.push_back("xclip");
      } else {
        std::string shown = call.front();
        for (size_t i = 1; i < call.size(); ++i) shown += " " + call[i];
        programs.push_back(shown);
      }
    }
    EXPECT_EQ(programs, c.program);
    ASSERT_EQ(bodies.size(), c.bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
      const std::string expected = expand(c.bodies[i]);
      if (expected.starts_with("[")) {
        EXPECT_TRUE(bodies[i].starts_with(expected)) << bodies[i];
      } else {
        EXPECT_EQ(bodies[i], expected);
      }
    }
  }
}

// A keyboard shortcut bound to `vantrel-link --paste`: the clipboard's address opened, and a
// failure shown, since no terminal shows it.
TEST(LinkEntry, PasteOpensTheClipboardsAddressOrSaysWhyNot) {
  if (testing::on_windows()) GTEST_SKIP() << "the Windows entry shows a message box";
  const std::string no_address =
      "[S12] クリップボードに Drive の URL がありません。Drive または Docs の URL をコピーしてから"
      "実行してください。";
  struct Case {
    std::vector<std::string> args;
    std::string clipboard;
    int status;
    bool opened;       // My Drive in the file manager, and its path printed
    std::string body;  // the notification's body; empty: none
  };
  const Case kCases[] = {
      {{"--paste"}, "資料: https://drive.google.com/drive/my-drive よろしく", 0, true, ""},
      {{"--paste"}, "https://example.com/", 1, false, no_address},
      // Only alone: with more it is a link's text, never the clipboard.
      {{"--paste", kMyDriveLink}, "https://drive.google.com/drive/my-drive", 2, false,
       "vantrel: error: 余分な引数があります: " + kMyDriveLink},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.clipboard);
    TempDir tmp;
    testing::build_tree(tmp.path(), {"home/Google Drive/My Drive/"});
    RunOptions options;
    options.env = {{"HOME", tmp / "home"},
                   {"PATH", testing::fake_path()},
                   {"DISPLAY", ":0"},
                   {"VANTREL_FAKE_XCLIP_STDOUT", c.clipboard},
                   {"VANTREL_FAKE_LOG", tmp / "fake.log"}};
    const RunResult run = testing::run_binary(testing::kVantrelLink, c.args, options);
    const std::string my_drive = tmp / "home/Google Drive/My Drive";
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.opened ? my_drive + "\n" : "");
    std::vector<FakeCall> calls;
    if (c.status != 2) calls.push_back({"xclip", "-selection", "clipboard", "-out"});
    if (c.opened) calls.push_back({"xdg-open", my_drive});
    if (!c.body.empty()) calls.push_back(notification(c.body));
    EXPECT_EQ(testing::read_fake_log(tmp / "fake.log"), calls);
  }
}

}  // namespace
}  // namespace vantrel

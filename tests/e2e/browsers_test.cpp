// The run without an address: on macOS the browsers are asked for their front tab through a
// fake osascript that answers each script as the case says; elsewhere the platform's S12.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/testing.h"

namespace vantrel {
namespace {

using testing::FakeCall;
using testing::RunResult;
using testing::TempDir;

const std::string kChrome = "com.google.Chrome";
const std::string kSafari = "com.apple.Safari";
const std::string kEdge = "com.microsoft.edgemac";
const std::string kBrave = "com.brave.Browser";
const std::string kArc = "company.thebrowser.Browser";
const std::string kVivaldi = "com.vivaldi.Vivaldi";

const std::string kMyDriveUrl = "https://drive.google.com/drive/my-drive";
const std::string kMountRoot = "home/Library/CloudStorage/GoogleDrive-a@example.com";

// What the check for running browsers is recognised by in the script it is sent.
const std::string kRunningCheck = "is running then set runningIds";

const std::string kTryAgain = "Drive のタブで実行するか URL を渡してください。\n";
const std::string kAutomation =
    "オートメーションの許可を確認してください: システム設定 →「プライバシーとセキュリティ」→"
    "「オートメーション」で、vantrel を実行するアプリ（ターミナルやブラウザ）に「";
const std::string kRefused =
    "execution error: Not authorized to send Apple events to the browser. (-1743)\n";

// One browser's answer to the script that asks for its tab.
struct Answer {
  Answer(std::string out = "", int status = 0, std::string err = "")
      : out(std::move(out)), status(status), err(std::move(err)) {}
  std::string out;
  int status;
  std::string err;
};

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// A macOS home with one Drive account ({T}/home), the fake programs on PATH, and a fake
// osascript that lists `running` as the running browsers and answers each tab script as
// `answers` says (a browser without an answer prints nothing).
class Desktop {
 public:
  Desktop(const std::string& running, const std::map<std::string, Answer>& answers,
          int check_status = 0) {
    testing::build_tree(tmp_.path(), {"cwd/", kMountRoot + "/My Drive/Plans/"});
    std::string lines;
    for (const auto& [id, answer] : answers) {
      lines += escape("tell application id \"" + id + "\"") + "\t" + std::to_string(answer.status) +
               "\t" + escape(answer.out) + "\t" + escape(answer.err) + "\n";
    }
    lines += escape(kRunningCheck) + "\t" + std::to_string(check_status) + "\t" + escape(running) +
             "\t\n";
    testing::write_file(tmp_ / "answers", lines);
  }

  RunResult run(const std::vector<std::string>& args,
                const std::string& binary = testing::kVantrelSimMacos) const {
    testing::RunOptions options;
    options.env = {{"HOME", tmp_ / "home"},
                   {"PATH", testing::fake_path()},
                   {"VANTREL_FAKE_LOG", tmp_ / "fake.log"},
                   {"VANTREL_FAKE_OSASCRIPT_ANSWERS", tmp_ / "answers"}};
    options.cwd = tmp_ / "cwd";
    return testing::run_binary(binary, args, options);
  }

  std::vector<FakeCall> calls() const { return testing::read_fake_log(tmp_ / "fake.log"); }

  // What each osascript run asked, in order: "running" for the check, else the bundle id
  // of the browser its script addresses ("?" for anything else).
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const FakeCall& call : calls()) {
      if (call.size() != 3 || call[0] != "osascript" || call[1] != "-e") {
        out.push_back("?");
        continue;
      }
      const std::string& script = call[2];
      const std::string tell = "tell application id \"";
      const size_t at = script.find(tell);
      if (script.find(kRunningCheck) != std::string::npos && at == std::string::npos) {
        out.push_back("running");
      } else if (at != std::string::npos) {
        const size_t start = at + tell.size();
        out.push_back(script.substr(start, script.find('"', start) - start));
      } else {
        out.push_back("?");
      }
    }
    return out;
  }

  std::string root() const { return tmp_ / kMountRoot; }

 private:
  TempDir tmp_;
};

TEST(BrowserTab, FirstRunningBrowserWithADriveTabInFixedOrder) {
  struct Case {
    const char* name;
    std::string running;  // the check's output
    std::map<std::string, Answer> answers;
    std::vector<std::string> asked;  // after "running"
    int status;
    std::string out;  // under the mount root; "" for none
    std::string err;
    std::vector<std::string> args = {};
  };
  const std::string plans = "https://drive.google.com/drive/folders/1Plans";
  const std::string none_running =
      "[S12] 起動中のブラウザがありません（Chrome、Safari、Edge、Brave、Arc、Vivaldi）。" +
      kTryAgain;
  const Case kCases[] = {
      {"Chrome alone",
       kChrome + "\n",
       {{kChrome, {kMyDriveUrl + "\n"}}},
       {kChrome},
       0,
       "/My Drive",
       ""},
      {"several running: Chrome first, whatever order the check lists them in",
       kSafari + "\n" + kEdge + "\n" + kChrome + "\n",
       {{kChrome, {kMyDriveUrl}}, {kSafari, {"https://drive.google.com/drive/folders/1Other"}}},
       {kChrome},
       0,
       "/My Drive",
       ""},
      {"another page in Chrome, a Drive tab in Safari",
       kChrome + "\n" + kSafari + "\n",
       {{kChrome, {"https://example.com/drive/folders/1Plans\n"}}, {kSafari, {kMyDriveUrl}}},
       {kChrome, kSafari},
       0,
       "/My Drive",
       ""},
      {"no window in Chrome, nor in Edge; a Docs tab in Vivaldi",
       kChrome + "\n" + kEdge + "\n" + kVivaldi + "\n",
       {{kChrome, {"\n"}},
        {kEdge, {""}},
        {kVivaldi, {"https://docs.google.com/document/d/1Doc/edit\n"}}},
       {kChrome, kEdge, kVivaldi},
       1,
       "",
       "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
       "で同期（オフライン可用）してから再試行してください。\n"},
      {"what the check lists beyond the browsers is ignored",
       "com.example.Other\n  " + kArc + "  \n\n" + kArc + "\n",
       {{kArc, {kMyDriveUrl}}},
       {kArc},
       0,
       "/My Drive",
       ""},
      {"none running", "", {}, {}, 1, "", none_running},
      {"none running, an address of blanks", "\n", {}, {}, 1, "", none_running, {" \t"}},
      {"none running, a link with an empty url",
       "",
       {},
       {},
       1,
       "",
       none_running,
       {"vantrel://open?url="}},
      {"no Drive tab in the browsers running",
       kChrome + "\n" + kSafari + "\n" + kArc + "\n",
       {{kChrome, {"https://example.com/\n"}},
        {kSafari, {"missing value\n"}},
        // A link in the tab is not unwrapped: only a page on a Drive host counts.
        {kArc, {"vantrel://open?url=" + plans}}},
       {kChrome, kSafari, kArc},
       1,
       "",
       "[S12] Drive / Docs のタブを前面に開いているブラウザがありません（確認したブラウザ: "
       "Chrome、Safari、Arc）。" +
           kTryAgain},
      {"a Drive page without an item in Chrome is taken before a folder in Safari",
       kChrome + "\n" + kSafari + "\n",
       {{kChrome, {"https://drive.google.com/drive/search?q=plans"}}, {kSafari, {plans}}},
       {kChrome},
       1,
       "",
       "[S1] フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。\n"},
      {"Chrome refuses, Safari has a Drive tab",
       kChrome + "\n" + kSafari + "\n",
       {{kChrome, {"", 1, kRefused}}, {kSafari, {kMyDriveUrl}}},
       {kChrome, kSafari},
       0,
       "/My Drive",
       ""},
      {"Chrome refuses, no Drive tab elsewhere",
       kChrome + "\n" + kSafari + "\n",
       {{kChrome, {"", 1, kRefused}}, {kSafari, {"https://example.com/"}}},
       {kChrome, kSafari},
       1,
       "",
       "[S12] Chrome の URL を取得できませんでした（オートメーションが許可されていません）。" +
           kAutomation + "Google Chrome」の制御を許可します。\n"},
      {"Edge cannot ask for consent now, then Brave refuses: the first is named",
       kEdge + "\n" + kBrave + "\n",
       {{kEdge, {"", 1, "execution error: Consent required. (-1744)\n"}},
        {kBrave, {"", 1, kRefused}}},
       {kEdge, kBrave},
       1,
       "",
       "[S12] Edge の URL を取得できませんでした（オートメーションが許可されていません）。" +
           kAutomation + "Microsoft Edge」の制御を許可します。\n"},
      {"Safari's answer fails otherwise",
       kSafari + "\n" + kVivaldi + "\n",
       {{kSafari, {"", 1, "execution error: Can't get window 1. (-1719)\n"}}, {kVivaldi, {"\n"}}},
       {kSafari, kVivaldi},
       1,
       "",
       "[S12] Safari の URL を取得できませんでした（オートメーション許可を確認）: osascript "
       "が終了コード 1 で終わりました\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Desktop desktop(c.running, c.answers);
    // --no-notify: a failure's notification would be one more osascript run.
    std::vector<std::string> args = {"--print-only", "--no-notify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = desktop.run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out.empty() ? "" : desktop.root() + c.out + "\n");
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> asked = {"running"};
    asked.insert(asked.end(), c.asked.begin(), c.asked.end());
    EXPECT_EQ(desktop.asked(), asked);
  }
}

TEST(BrowserTab, NoBrowserThatIsNotRunningIsAddressed) {
  // Each set of running browsers, none with a Drive tab: every running one is asked, once, in
  // the fixed order, and no other.
  const std::vector<std::string> kAll = {kChrome, kSafari, kEdge, kBrave, kArc, kVivaldi};
  for (unsigned mask = 0; mask < (1u << kAll.size()); ++mask) {
    std::string running;
    std::vector<std::string> expected = {"running"};
    std::map<std::string, Answer> answers;
    for (size_t i = 0; i < kAll.size(); ++i) {
      answers[kAll[i]] = {"https://example.com/" + std::to_string(i)};
      if ((mask & (1u << i)) == 0) continue;
      running = kAll[i] + "\n" + running;  // listed backwards
      expected.push_back(kAll[i]);
    }
    SCOPED_TRACE(running);
    Desktop desktop(running, answers);
    const RunResult r = desktop.run({"--print-only", "--no-notify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("[S12] ")) << r.err;
    EXPECT_EQ(desktop.asked(), expected);
  }
}

TEST(BrowserTab, ScriptsSent) {
  // The check names the browsers by id and reads only `running`, which launches none; each
  // tab script addresses one browser by id and looks again before it sends it anything.
  Desktop desktop(kChrome + "\n" + kSafari + "\n", {});
  EXPECT_EQ(desktop.run({"--print-only", "--no-notify"}).status, 1);
  const std::string tab_script_head = "\ntell application id \"";
  const std::string tab_script_guard =
      "\"\n    if it is not running then return \"\"\n"
      "    if (count of windows) is 0 then return \"\"\n";
  EXPECT_EQ(
      desktop.calls(),
      (std::vector<FakeCall>{
          {"osascript", "-e",
           "\nset runningIds to \"\"\n"
           "repeat with listed in {\"com.google.Chrome\", \"com.apple.Safari\", "
           "\"com.microsoft.edgemac\", \"com.brave.Browser\", \"company.thebrowser.Browser\", "
           "\"com.vivaldi.Vivaldi\"}\n"
           "    set bundleId to contents of listed\n"
           "    try\n"
           "        if application id bundleId is running then set runningIds to runningIds & "
           "bundleId & linefeed\n"
           "    end try\n"
           "end repeat\n"
           "return runningIds\n"},
          {"osascript", "-e",
           tab_script_head + kChrome + tab_script_guard +
               "    return URL of active tab of front window\nend tell\n"},
          {"osascript", "-e",
           tab_script_head + kSafari + tab_script_guard +
               "    return URL of current tab of front window\nend tell\n"},
      }));
}

TEST(BrowserTab, CheckThatFailsEndsTheRun) {
  Desktop desktop(kChrome + "\n", {{kChrome, {kMyDriveUrl}}}, 1);
  const RunResult r = desktop.run({"--print-only", "--no-notify"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "[S12] 起動中のブラウザを確認できませんでした: osascript が終了コード 1 で終わりました\n");
  EXPECT_EQ(desktop.asked(), std::vector<std::string>{"running"});
}

TEST(BrowserTab, VerboseShowsEachAnswerAndItsErrorOutput) {
  // Error output is kept from the user's standard error, and shown with --verbose.
  Desktop desktop(kChrome + "\n" + kSafari + "\n",
                  {{kChrome, {"", 1, kRefused}}, {kSafari, {kMyDriveUrl + "\n"}}});
  const RunResult r = desktop.run({"--print-only", "--no-notify", "--verbose"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, desktop.root() + "/My Drive\n");
  const std::string expected =
      "[詳細] 起動中のブラウザを確認: osascript → 終了ステータス 0, \"com.google.Chrome\\n"
      "com.apple.Safari\"\n"
      "[詳細] Chrome のタブを取得: osascript → 終了ステータス 1, \"\", 標準エラー "
      "\"execution error: Not authorized to send Apple events to the browser. (-1743)\"\n"
      "[詳細] Safari のタブを取得: osascript → 終了ステータス 0, \"" +
      kMyDriveUrl + "\"\n";
  EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
}

TEST(BrowserTab, AskedOnlyOnMacosWithoutAnAddress) {
  Desktop desktop(kChrome + "\n", {{kChrome, {kMyDriveUrl}}});
  const RunResult given = desktop.run({"--print-only", kMyDriveUrl});
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.out, desktop.root() + "/My Drive\n");
  EXPECT_TRUE(desktop.calls().empty()) << "a browser asked although an address was given";

  struct Case {
    const char* name;
    std::string binary;
    std::string err;
  };
  const Case kCases[] = {
      {"Windows", testing::kVantrelSimWindows,
       "[S12] Windows では URL を引数で渡してください（ブックマークレットまたは拡張を使用）。\n"},
      {"other systems", testing::kVantrel,
       "[S12] この環境では Chrome URL の自動取得に対応していません。\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult r = desktop.run({"--print-only", "--no-notify"}, c.binary);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(desktop.calls().empty());
}

}  // namespace
}  // namespace vantrel

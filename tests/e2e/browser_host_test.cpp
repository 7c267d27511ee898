// The browser host through its pipes: one framed request in, one framed answer out, the
// programs it starts left running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kChromiumOrigin = "chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/";
const std::string kFirefoxAddon = "vantrel@vantrel.dev";

const std::string kS1NotDrive = "このタブは Google Drive / Docs の URL ではありません。";
const std::string kS4 =
    "ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。";
const std::string kVersionAnswer = "{\"ok\": true, \"version\": \"" VANTREL_VERSION "\"}";
const std::string kFallbackNote = "対象は未同期の可能性があるため、存在する親フォルダを開きます。";

std::string frame(const std::string& json) {
  const auto length = static_cast<std::uint32_t>(json.size());
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  return out + json;
}

// The JSON of the one frame `out` must be; a failure when it is not exactly one frame.
std::string unframe(const std::string& out) {
  std::uint32_t length = 0;
  if (out.size() < sizeof length) {
    ADD_FAILURE() << "no frame: " << ::testing::PrintToString(out);
    return {};
  }
  std::memcpy(&length, out.data(), sizeof length);
  EXPECT_EQ(length, out.size() - sizeof length) << ::testing::PrintToString(out);
  return out.substr(sizeof length);
}

std::string ok(const std::string& path, const std::string& source, const std::string& note = "") {
  return "{\"ok\": true, \"path\": \"" + path +
         "\", \"note\": " + (note.empty() ? "null" : "\"" + note + "\"") + ", \"source\": \"" +
         source + "\"}";
}

std::string failure(const std::string& code, const std::string& message) {
  return "{\"ok\": false, \"code\": \"" + code + "\", \"message\": \"" + message + "\"}";
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A Linux home with one mount root ({R}) and a metadata database:
//   My Drive/A/B (1FolderB) on disk, My Drive/C (1FolderC) only in the database,
//   My Drive/資料/議事録 2026 (1Japanese) on disk; a shortcut target 1ShortcutId on disk.
class HostHome {
 public:
  explicit HostHome(sys::Platform platform = sys::Platform::other)
      : home_(tmp_ / "home", platform), root_(home_.add_mount("a@example.com")) {
    MetadataDb db(home_.account_db_path("118020937151236541221"));
    const std::int64_t top = db.add_folder("0AMyDriveRoot", "My Drive");
    db.add_folder("1FolderB", "B", db.add_folder("1FolderA", "A", top));
    db.add_folder("1FolderC", "C", top);
    db.add_folder("1Japanese", "議事録 2026", db.add_folder("1Docs", "資料", top));
    db.close();
    make_dirs(root_ + "/My Drive/A/B");
    make_dirs(root_ + "/My Drive/資料/議事録 2026");
    make_dirs(root_ + "/.shortcut-targets-by-id/1ShortcutId");
  }

  RunResult run(const std::string& input, const std::vector<std::string>& args = {kChromiumOrigin},
                const std::map<std::string, std::string>& extra_env = {},
                const std::string& host = kBrowserHost) const {
    RunOptions options;
    options.env = env();
    for (const auto& [name, value] : extra_env) options.env[name] = value;
    options.cwd = tmp_.path();
    options.stdin_text = input;
    return run_binary(host, args, options);
  }

  /// HOME, PATH with the fake programs, and their log.
  std::map<std::string, std::string> env() const {
    std::map<std::string, std::string> env = home_.env();
    env["VANTREL_FAKE_LOG"] = log();
    return env;
  }
  std::string expand(const std::string& text) const { return replace(text, "{R}", root_); }
  std::string log() const { return tmp_ / "fake.log"; }
  std::string path(const std::string& name) const { return tmp_ / name; }
  const std::string& root() const { return root_; }

 private:
  TempDir tmp_;
  DriveHome home_;
  std::string root_;
};

std::string url_request(const std::string& url, const std::string& rest = "") {
  return "{\"url\": \"" + url + "\"" + rest + "}";
}

TEST(BrowserHost, AnswersEachRequestAsTheCommandLineRunsIt) {
  struct Case {
    std::string request;
    int status;
    std::string answer;                 // {R}: the mount root
    std::vector<std::string> programs;  // the fake programs started, in order
  };
  const std::string drive = "https://drive.google.com/drive/folders/";
  const Case kCases[] = {
      {url_request("https://drive.google.com/drive/my-drive"),
       0,
       ok("{R}/My Drive", "my_drive"),
       {"xdg-open"}},
      {url_request(drive + "1FolderB", ", \"open\": \"none\""),
       0,
       ok("{R}/My Drive/A/B", "metadata"),
       {}},
      {url_request(drive + "1FolderB", ", \"open\": \"both\", \"promo\": false"),
       0,
       ok("{R}/My Drive/A/B", "metadata"),
       {"xdg-open", "x-terminal-emulator"}},
      {url_request("https://docs.google.com/document/d/1Japanese/edit", ", \"open\": \"terminal\""),
       0,
       ok("{R}/My Drive/資料/議事録 2026", "metadata"),
       {"x-terminal-emulator"}},
      {url_request(drive + "1FolderC"),
       0,
       // Three parents exist (the item's name is also tried right under the mount root and
       // as a shortcut target), all under the one mount root: no note of several accounts.
       ok("{R}/My Drive", "parent_fallback", kFallbackNote),
       {"xdg-open"}},
      {url_request(drive + "1ShortcutId", ", \"open\": \"files\", \"promo\": true"),
       0,
       ok("{R}/.shortcut-targets-by-id/1ShortcutId", "shortcut"),
       {"xdg-open"}},
      {url_request(
           "vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Ffolders%2F1FolderB"),
       0,
       ok("{R}/My Drive/A/B", "metadata"),
       {"xdg-open"}},
      {url_request("https://example.com/drive/folders/1FolderB"),
       1,
       failure("S1", kS1NotDrive),
       {}},
      {url_request(drive + "1Missing"), 1, failure("S4", kS4), {}},
      // Unknown members are left alone.
      {"{\"url\": \"" + drive + "1FolderB\", \"open\": \"none\", \"tab\": {\"id\": [1, 2.5e3]}}",
       0,
       ok("{R}/My Drive/A/B", "metadata"),
       {}},
      // The version alone: nothing is opened, whatever else the request holds.
      {"{\"type\": \"version\"}", 0, kVersionAnswer, {}},
      {"{\"type\": \"version\", \"url\": \"" + drive + "1FolderB\", \"open\": \"both\"}",
       0,
       kVersionAnswer,
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    const HostHome home;
    const RunResult run = home.run(frame(c.request));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(unframe(run.out), home.expand(c.answer));
    // The programs run side by side, each recording itself when it starts: in either order.
    std::vector<std::string> programs, expected = c.programs;
    for (const FakeCall& call : read_fake_log(home.log())) programs.push_back(call.front());
    std::sort(programs.begin(), programs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(programs, expected);
  }
}

TEST(BrowserHost, OpensWithTheSameArgumentsAsTheCommandLine) {
  const HostHome home;
  const std::string url = "https://drive.google.com/drive/folders/1Japanese";
  for (const std::string open : {"files", "terminal", "both"}) {
    for (const bool promo : {true, false}) {
      SCOPED_TRACE(open + (promo ? " with promo" : " without promo"));
      remove_all(home.log());
      const RunResult host = home.run(frame(url_request(
          url, ", \"open\": \"" + open + "\", \"promo\": " + (promo ? "true" : "false"))));
      ASSERT_EQ(host.status, 0) << host.err;
      // The host's programs run side by side and record themselves in either order.
      std::vector<FakeCall> host_calls = read_fake_log(home.log());
      std::sort(host_calls.begin(), host_calls.end(),
                [](const FakeCall& a, const FakeCall& b) { return a.front() > b.front(); });
      remove_all(home.log());
      std::vector<std::string> args = {"--open", open, "--no-notify", url};
      if (!promo) args.insert(args.begin(), "--no-promo");
      RunOptions options;
      options.env = home.env();
      const RunResult cli = run_binary(kVantrel, args, options);
      ASSERT_EQ(cli.status, 0) << cli.err;
      EXPECT_EQ(host_calls, read_fake_log(home.log()));
      EXPECT_FALSE(host_calls.empty());
    }
  }
}

TEST(BrowserHost, TakesEitherBrowsersArguments) {
  struct Case {
    const char* label;
    std::string host;
    std::vector<std::string> args;
    sys::Platform platform;
    std::string program;
  };
  const Case kCases[] = {
      {"Chromium", kBrowserHost, {kChromiumOrigin}, sys::Platform::other, "xdg-open"},
      {"Firefox",
       kBrowserHost,
       {"/usr/lib/mozilla/native-messaging-hosts/dev.vantrel.host.json", kFirefoxAddon},
       sys::Platform::other,
       "xdg-open"},
      {"Chromium on Windows",
       kBrowserHostSimWindows,
       {kChromiumOrigin, "--parent-window=0"},
       sys::Platform::windows,
       "explorer"},
      {"Firefox on Windows",
       kBrowserHostSimWindows,
       {"C:\\Program Files\\vantrel\\dev.vantrel.host.json", kFirefoxAddon},
       sys::Platform::windows,
       "explorer"},
      {"Chromium on macOS", kBrowserHostSimMacos, {kChromiumOrigin}, sys::Platform::macos, "open"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const HostHome home(c.platform);
    const RunResult run = home.run(
        frame(url_request("https://drive.google.com/drive/folders/1FolderB")), c.args, {}, c.host);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string path = generic_path(home.root()) + "/My Drive/A/B";
    EXPECT_EQ(unframe(run.out), ok(replace(path, "\\", "\\\\"), "metadata"));
    EXPECT_EQ(read_fake_log(home.log()), (std::vector<FakeCall>{{c.program, path}}));
  }
}

TEST(BrowserHost, RefusesMalformedRequestsWithAProtocolAnswer) {
  const std::string kCutShort = "メッセージが途中で終わっています。";
  const std::string kTooLong = "メッセージが長すぎます（上限 1 MiB）。";
  const std::string kNotUtf8 = "メッセージが UTF-8 ではありません。";
  const std::string kNotJson = "メッセージが正しい JSON ではありません。";
  const std::string kNotObject = "メッセージは JSON オブジェクトである必要があります。";
  const std::string kNoUrl = "url（文字列）がありません。";
  const std::string kBadOpen =
      "open の値が不正です（files, terminal, both, none から選んでください）。";
  const std::string kBadPromo = "promo は true か false である必要があります。";
  const std::string kBadType = "type は version だけを指定できます。";
  const auto length_only = [](std::uint32_t length) {
    std::string out(sizeof length, '\0');
    std::memcpy(out.data(), &length, sizeof length);
    return out;
  };
  const std::string url = "https://drive.google.com/drive/my-drive";
  struct Case {
    const char* label;
    std::string input;
    std::string message;
  };
  const Case kCases[] = {
      {"no input", "", kCutShort},
      {"half a length", std::string("\x10\x00", 2), kCutShort},
      {"a length without its message", length_only(40), kCutShort},
      {"a message shorter than its length", length_only(400) + url_request(url), kCutShort},
      {"a length over 1 MiB", length_only((1 << 20) + 1) + url_request(url), kTooLong},
      {"the largest length", length_only(0xFFFFFFFF), kTooLong},
      {"an empty message", frame(""), kNotJson},
      {"invalid UTF-8", frame("{\"url\": \"https://drive.google.com/\xFF\"}"), kNotUtf8},
      {"an encoded surrogate", frame("{\"url\": \"\xED\xA0\x80\"}"), kNotUtf8},
      {"an overlong encoding", frame("{\"url\": \"\xC0\xAF\"}"), kNotUtf8},
      {"a trailing comma", frame("{\"url\": \"" + url + "\",}"), kNotJson},
      {"single quotes", frame("{'url': '" + url + "'}"), kNotJson},
      {"two values", frame(url_request(url) + " {}"), kNotJson},
      {"a raw line break in a string", frame("{\"url\": \"a\nb\"}"), kNotJson},
      {"a lone surrogate escape", frame("{\"url\": \"\\ud800x\"}"), kNotJson},
      {"a bad escape", frame("{\"url\": \"\\x41\"}"), kNotJson},
      {"a leading zero", frame("{\"url\": \"" + url + "\", \"n\": 01}"), kNotJson},
      {"a repeated key", frame("{\"url\": \"" + url + "\", \"url\": \"x\"}"), kNotJson},
      {"nesting too deep",
       frame("{\"url\": \"" + url + "\", \"x\": " + std::string(64, '[') + std::string(64, ']') +
             "}"),
       kNotJson},
      {"an array", frame("[\"" + url + "\"]"), kNotObject},
      {"a string", frame("\"" + url + "\""), kNotObject},
      {"no url", frame("{\"open\": \"files\"}"), kNoUrl},
      {"a number as url", frame("{\"url\": 12}"), kNoUrl},
      {"null as url", frame("{\"url\": null}"), kNoUrl},
      {"an unknown open", frame(url_request(url, ", \"open\": \"Files\"")), kBadOpen},
      {"a number as open", frame(url_request(url, ", \"open\": 1")), kBadOpen},
      {"a string as promo", frame(url_request(url, ", \"promo\": \"false\"")), kBadPromo},
      {"null as promo", frame(url_request(url, ", \"promo\": null")), kBadPromo},
      {"an unknown type", frame(url_request(url, ", \"type\": \"open\"")), kBadType},
      {"a type in capitals", frame("{\"type\": \"Version\"}"), kBadType},
      {"null as type", frame(url_request(url, ", \"type\": null")), kBadType},
  };
  const HostHome home;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const RunResult run = home.run(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(unframe(run.out), failure("protocol", c.message));
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{});
}

// The address comes from the request alone: an empty one is refused, never taken from a
// browser's tab, whatever the platform (on macOS the command line would ask Chrome).
TEST(BrowserHost, RefusesAnEmptyUrlWithoutAskingABrowser) {
  const std::string kEmptyUrl =
      "url が空です。開く Google Drive / Docs のページの URL を渡してください。";
  struct Case {
    const char* label;
    std::string url;
  };
  const Case kCases[] = {
      {"empty", ""},
      {"blanks", " \\t \\u3000"},  // a tab and an ideographic space, as JSON escapes
      {"a link without an address", "vantrel://open?url="},
  };
  for (const sys::Platform platform : {sys::Platform::other, sys::Platform::macos}) {
    const HostHome home(platform);
    const std::string host = platform == sys::Platform::macos ? kBrowserHostSimMacos : kBrowserHost;
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + (platform == sys::Platform::macos ? " (macOS)" : ""));
      const RunResult run = home.run(frame(url_request(c.url)), {kChromiumOrigin}, {}, host);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(unframe(run.out), failure("protocol", kEmptyUrl));
    }
    EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{});
  }
}

TEST(BrowserHost, ReadsOneMessageOfUpTo1MiB) {
  const HostHome home;
  const std::string url = "https://drive.google.com/drive/folders/1FolderB";
  const std::string expected = home.expand(ok("{R}/My Drive/A/B", "metadata"));
  struct Case {
    const char* label;
    std::string input;
  };
  // A message of exactly 1 MiB: white space fills it up. Escapes and a character outside
  // the Basic Multilingual Plane as a surrogate pair decode to the same address.
  std::string largest = url_request(url, ", \"open\": \"none\"");
  largest.insert(1, (1 << 20) - largest.size(), ' ');
  const Case kCases[] = {
      {"1 MiB", frame(largest)},
      {"escapes",
       frame("{\"url\": \"https:\\/\\/drive.google.com\\/drive\\/folders\\/1Folder\\u0042\","
             " \"open\": \"none\", \"x\": \"\\ud83d\\ude00\\t\\\"\"}")},
      {"a second message after the first", frame(url_request(url, ", \"open\": \"none\"")) +
                                               frame(url_request("https://example.com/"))},
      {"more input than the length says",
       frame(url_request(url, ", \"open\": \"none\"")) + "garbage"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const RunResult run = home.run(c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(unframe(run.out), expected);
  }
}

// An answer that cannot be written is a failure, said on standard error; a browser that has
// gone (a broken pipe) hears nothing, and the host only ends with status 1.
TEST(BrowserHost, AnAnswerThatCannotBeWrittenIsAFailure) {
  const std::string kFailed = "vantrel-browser-host: 標準出力に書き込めませんでした: ";
  enum class Output { full, read_only, broken };
  struct Case {
    const char* label;
    std::string host;
    std::string request;
    Output output;
    std::string err;
  };
  const std::string folder =
      url_request("https://drive.google.com/drive/folders/1FolderB", ", \"open\": \"none\"");
  const Case kCases[] = {
      {"an address found", kBrowserHost, folder, Output::full,
       kFailed + "No space left on device\n"},
      {"an address found, macOS", kBrowserHostSimMacos, folder, Output::read_only,
       kFailed + "Bad file descriptor\n"},
      {"a failure", kBrowserHost, url_request("https://example.com/"), Output::full,
       kFailed + "No space left on device\n"},
      {"the version", kBrowserHost, "{\"type\": \"version\"}", Output::read_only,
       kFailed + "Bad file descriptor\n"},
      {"a request that cannot be read", kBrowserHost, "{", Output::full,
       kFailed + "No space left on device\n"},
      {"an address found, browser gone", kBrowserHost, folder, Output::broken, ""},
  };
  const HostHome home;
  const std::string read_only = home.path("read-only");
  write_file(read_only);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.env = home.env();
    options.stdin_text = frame(c.request);
    options.stdout_broken = c.output == Output::broken;
    if (c.output != Output::broken) {
      options.stdout_file = c.output == Output::full ? "/dev/full" : read_only;
      options.stdout_file_read_only = c.output == Output::read_only;
    }
    const RunResult run = run_binary(c.host, {kChromiumOrigin}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(read_file(read_only), "");
}

TEST(BrowserHost, SendsTheOutputOfTheProgramsItStartsToStandardError) {
  const HostHome home;
  const RunResult run = home.run(
      frame(url_request("https://drive.google.com/drive/my-drive", ", \"open\": \"both\"")),
      {kChromiumOrigin},
      {{"VANTREL_FAKE_XDG_OPEN_STDOUT", "opened\n"},
       {"VANTREL_FAKE_X_TERMINAL_EMULATOR_STDOUT", "terminal\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(unframe(run.out), home.expand(ok("{R}/My Drive", "my_drive")));
  EXPECT_NE(run.err.find("opened\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("terminal\n"), std::string::npos) << run.err;
}

// A file manager that ends with a non-zero status did not open the folder: the answer is the
// failure, as the command line reports it. explorer's status says nothing (1 on success).
TEST(BrowserHost, AnswersAFileManagerThatFailedWithItsFailure) {
  struct Case {
    const char* label;
    std::string host;
    sys::Platform platform;
    std::string variable;
    std::string value;
    std::string failure;  // the message; empty: success
  };
  const Case kCases[] = {
      {"xdg-open", kBrowserHost, sys::Platform::other, "VANTREL_FAKE_XDG_OPEN_STATUS", "3",
       "フォルダを開けませんでした: 'xdg-open' が終了ステータス 3 で終了しました。"},
      {"open", kBrowserHostSimMacos, sys::Platform::macos, "VANTREL_FAKE_OPEN_STATUS", "4",
       "フォルダを開けませんでした: 'open' が終了ステータス 4 で終了しました。"},
      {"explorer", kBrowserHostSimWindows, sys::Platform::windows, "VANTREL_FAKE_EXPLORER_STATUS",
       "1", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const HostHome home(c.platform);
    const RunResult run =
        home.run(frame(url_request("https://drive.google.com/drive/folders/1FolderB")),
                 {kChromiumOrigin}, {{c.variable, c.value}}, c.host);
    const std::string path = generic_path(home.root()) + "/My Drive/A/B";
    EXPECT_EQ(run.status, c.failure.empty() ? 0 : 1) << run.err;
    EXPECT_EQ(unframe(run.out), c.failure.empty() ? ok(replace(path, "\\", "\\\\"), "metadata")
                                                  : failure("S2", c.failure));
    EXPECT_EQ(read_fake_log(home.log()).size(), 1u);
  }
}

// The terminal here runs until the test lets it go: the answer can only have come while it
// still ran, and its word afterwards shows that the host's end did not end it. (A file
// manager would be waited for a while, for its status.)
TEST(BrowserHost, AnswersWhileTheProgramsRunAndLeavesThemRunning) {
  const HostHome home;
  const std::string release = home.path("release");
  const std::string done = home.path("done");
  const RunResult run = home.run(
      frame(url_request("https://drive.google.com/drive/my-drive", ", \"open\": \"terminal\"")),
      {kChromiumOrigin},
      {{"VANTREL_FAKE_X_TERMINAL_EMULATOR_WAIT_FOR", release},
       {"VANTREL_FAKE_X_TERMINAL_EMULATOR_DONE", done}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(unframe(run.out), home.expand(ok("{R}/My Drive", "my_drive")));
  EXPECT_EQ(read_file(done), "");

  write_file(release);
  for (int i = 0; i < 3000 && read_file(done).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // pid=P sid=P: it leads a session of its own, away from the browser's signals.
  const std::string word = read_file(done);
  ASSERT_TRUE(word.starts_with("pid=")) << word;
  const std::string pid = word.substr(4, word.find(' ') - 4);
  EXPECT_EQ(word, "pid=" + pid + " sid=" + pid + "\n");
}

}  // namespace
}  // namespace vantrel::testing

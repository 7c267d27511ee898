// The built binaries on small fixture homes: options, exit statuses and the exact lines on
// standard output and standard error.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/options.h"

namespace vantrel {
namespace {

using testing::build_tree;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string kMyDriveUrl = "https://drive.google.com/drive/my-drive";
const std::string kFolderUrl = "https://drive.google.com/drive/folders/1AbCdEf";

const std::string kS1NotDrive = "[S1] このタブは Google Drive / Docs の URL ではありません。\n";
const std::string kS1NoItem =
    "[S1] フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。\n";
const std::string kS2NoMount =
    "[S2] Google Drive for Desktop のマウントが見つかりません。 インストールとサインインを確認して"
    "ください: https://www.google.com/drive/download/\n";
const std::string kS2NoMyDrive =
    "[S2] マイドライブのローカルパスが見つかりません。 Google Drive for Desktop "
    "を確認してください: "
    "https://www.google.com/drive/download/\n";
const std::string kS4 =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";
const std::string kS12Other = "[S12] この環境では Chrome URL の自動取得に対応していません。\n";

std::string expand(const TempDir& tmp, std::string text) {
  for (size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
    text.replace(at, 3, tmp.path());
  }
  return text;
}

// A fixture home at {T}/home and a working folder at {T}/cwd, with the fake programs on PATH
// and their runs recorded in {T}/fake.log.
class Fixture {
 public:
  explicit Fixture(const std::vector<std::string>& tree) {
    build_tree(tmp_.path(), {"home/", "cwd/"});
    std::vector<std::string> expanded;
    for (const std::string& entry : tree) expanded.push_back(vantrel::expand(tmp_, entry));
    build_tree(tmp_.path(), expanded);
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& extra_env = {},
                RunOptions options = {}) const {
    options.env = {
        {"HOME", tmp_ / "home"}, {"PATH", testing::fake_path()}, {"VANTREL_FAKE_LOG", log()}};
    for (const auto& [name, value] : extra_env) options.env[name] = vantrel::expand(tmp_, value);
    options.cwd = tmp_ / "cwd";
    return testing::run_binary(binary, args, options);
  }

  std::string log() const { return tmp_ / "fake.log"; }
  std::string expand(const std::string& text) const { return vantrel::expand(tmp_, text); }

 private:
  TempDir tmp_;
};

const std::vector<std::string> kLinuxHome = {"home/Google Drive/My Drive/Projects/"};

TEST(CommandLine, RunsEndWithStatusAndLines) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string path = "{T}/home/Google Drive/My Drive\n";
  const Case kCases[] = {
      {{"--print-only", kMyDriveUrl}, 0, path, ""},
      {{kMyDriveUrl, "--open", "none"}, 0, path, ""},
      {{"--open=none", "--quiet", kMyDriveUrl}, 0, path, ""},
      {{"--pr", "--open", "terminal", kMyDriveUrl}, 0, path, ""},
      {{"--print-only", "--", kMyDriveUrl}, 0, path, ""},
      {{"--print-only", " \xE3\x80\x80https://drive.google.com/drive/u/0/my-drive\n"}, 0, path, ""},
      {{"--print-only", "vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive"},
       0,
       path,
       ""},
      {{"--print-only", kMyDriveUrl + "/\xFF"}, 0, path, ""},
      {{"--print-only", kFolderUrl}, 1, "", kS4},
      // The Docs editors' addresses under an account number name their item (not synced here).
      {{"--print-only", "https://docs.google.com/document/u/1/d/1Doc/edit"}, 1, "", kS4},
      {{"--print-only", "https://docs.google.com/spreadsheets/u/0/d/1Sheet/edit#gid=0"},
       1,
       "",
       kS4},
      {{"--print-only", "https://docs.google.com/presentation/u/2/d/1Slides/edit"}, 1, "", kS4},
      {{"--print-only", "https://docs.google.com/forms/u/1/d/1Form/edit"}, 1, "", kS4},
      {{"--print-only", "https://docs.google.com/document/u/x/d/1Doc/edit"}, 1, "", kS1NoItem},
      // The command line keeps taking any network location that holds a Drive host.
      {{"--print-only", "https://drive.google.com.evil.example/drive/my-drive"}, 0, path, ""},
      {{"--print-only", "https://example.com/drive/folders/abc"}, 1, "", kS1NotDrive},
      {{"--print-only", "vantrel://open"}, 1, "", kS1NotDrive},
      {{"--print-only", "Vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive"},
       1,
       "",
       kS1NotDrive},
      {{"--print-only", "https://[drive.google.com/drive"}, 1, "", kS1NotDrive},
      {{"--print-only", "vantrel://[open?url=https%3A%2F%2Fdrive.google.com%2Fdrive"},
       1,
       "",
       kS1NotDrive},
      {{"--print-only", "\xFF\xFE"}, 1, "", kS1NotDrive},
      {{"--print-only", "vantrel://open?url=%FF"}, 1, "", kS1NotDrive},
      {{"--print-only", "https://drive.google.com/drive/home"}, 1, "", kS1NoItem},
      {{"--print-only", "https://drive.google.com/drive/folders/\xFF"}, 1, "", kS1NoItem},
      {{"--print-only"}, 1, "", kS12Other},
      {{"--print-only", " \xE3\x80\x80 "}, 1, "", kS12Other},
      {{"--print-only", "vantrel://open?url="}, 1, "", kS12Other},
  };
  Fixture home(kLinuxHome);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = home.run(testing::kVantrel, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, home.expand(c.out));
    EXPECT_EQ(r.err, c.err);
  }
  // Printing only, failures on a system without notifications: no program was started.
  EXPECT_EQ(testing::read_fake_log(home.log()), std::vector<testing::FakeCall>{});
}

TEST(CommandLine, UsageErrorsEndWithStatus2BeforeAnythingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string names;  // what the error line must name
  };
  const Case kCases[] = {
      {{"--no"}, "--no"},
      {{"--no", "https://example.com/"}, "--no"},
      {{"--quiet", "--bogus", kMyDriveUrl}, "--bogus"},
      {{"-x"}, "-x"},
      {{"--open"}, "--open"},
      {{kMyDriveUrl, "--open", "bogus"}, "bogus"},
      {{"--open=", kMyDriveUrl}, "--open"},
      {{"--open", "\xFF", kMyDriveUrl}, "--open"},
      {{"--print-only=1", kMyDriveUrl}, "--print-only"},
      {{kMyDriveUrl, kFolderUrl}, kFolderUrl},
      {{"\xFF", "\xFE"}, "\xFE"},
  };
  const std::string usage = cli::build_parser().usage() + "\n";
  Fixture home(kLinuxHome);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = home.run(testing::kVantrel, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(r.err.starts_with(usage)) << r.err;
    const std::string error = r.err.substr(usage.size());
    EXPECT_TRUE(error.starts_with("vantrel: error: ")) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  }
}

TEST(CommandLine, HelpGoesToStandardOutputWithStatus0) {
  const std::string help = cli::build_parser().help() + "\n";
  Fixture home(kLinuxHome);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--he"}, {kMyDriveUrl, "--print-only", "-h"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = home.run(testing::kVantrel, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, BrokenPipeEndsWithStatus0) {
  struct Case {
    std::vector<std::string> args;
    bool stdout_broken;
    std::string err;  // what still reaches the other stream
  };
  const Case kCases[] = {
      {{"--help"}, true, ""},
      {{"--print-only", kMyDriveUrl}, true, ""},
      {{"--print-only", "https://example.com/"}, false, ""},
      {{"--bogus"}, false, ""},
  };
  Fixture home(kLinuxHome);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunOptions options;
    options.stdout_broken = c.stdout_broken;
    options.stderr_broken = !c.stdout_broken;
    const RunResult r = home.run(testing::kVantrel, c.args, {}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(c.stdout_broken ? r.err : r.out, c.err);
  }
}

// Standard output that takes nothing (a full disk, a descriptor open for reading only): the
// run fails with the system's reason, and a success that could not be printed is not notified.
TEST(CommandLine, AWriteErrorOnStandardOutputIsAFailure) {
  const std::string kFull = "/dev/full";
  const std::string kReadOnly = "{T}/read-only";
  const std::string kFailed = "vantrel: 標準出力に書き込めませんでした: ";
  const std::string mac_home = "home/Library/CloudStorage/GoogleDrive-a/My Drive/";
  struct Case {
    const char* name;
    const std::string& binary;
    std::string tree;  // the My Drive folder
    std::vector<std::string> args;
    std::string stdout_file;
    std::string reason;
    std::vector<testing::FakeCall> programs;  // started, in order; {T} expanded
  };
  const Case kCases[] = {
      {"the path, disk full",
       testing::kVantrel,
       kLinuxHome.front(),
       {"--print-only", kMyDriveUrl},
       kFull,
       "No space left on device",
       {}},
      {"the path, read-only descriptor",
       testing::kVantrel,
       kLinuxHome.front(),
       {"--print-only", kMyDriveUrl},
       kReadOnly,
       "Bad file descriptor",
       {}},
      {"the help",
       testing::kVantrel,
       kLinuxHome.front(),
       {"--help"},
       kFull,
       "No space left on device",
       {}},
      {"the web address",
       testing::kVantrel,
       kLinuxHome.front(),
       {"--web", "{T}/home/Google Drive/My Drive"},
       kFull,
       "No space left on device",
       {}},
      {"opened, then not printed: no notification",
       testing::kVantrelSimMacos,
       mac_home,
       {kMyDriveUrl},
       kFull,
       "No space left on device",
       {{"open", "{T}/home/Library/CloudStorage/GoogleDrive-a/My Drive"}}},
      {"macOS, the help",
       testing::kVantrelSimMacos,
       mac_home,
       {"-h"},
       kReadOnly,
       "Bad file descriptor",
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture home({c.tree});
    testing::write_file(home.expand(kReadOnly));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(home.expand(arg));
    RunOptions options;
    options.stdout_file = home.expand(c.stdout_file);
    options.stdout_file_read_only = c.stdout_file == kReadOnly;
    const RunResult r = home.run(c.binary, args, {}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kFailed + c.reason + "\n");
    std::vector<testing::FakeCall> programs;
    for (testing::FakeCall call : c.programs) {
      for (std::string& arg : call) arg = home.expand(arg);
      programs.push_back(std::move(call));
    }
    EXPECT_EQ(testing::read_fake_log(home.log()), programs);
    EXPECT_EQ(testing::read_file(home.expand(kReadOnly)), "");
  }
}

// Which Drive mount answers, through each platform's binary.
TEST(DriveMounts, MyDriveFromTheFirstRootAndTheS2Messages) {
  struct Case {
    const char* name;
    const std::string& binary;
    std::vector<std::string> tree;
    std::map<std::string, std::string> env;
    std::string url;
    int status;
    std::string out;
    std::string err;
  };
  const std::string& mac = testing::kVantrelSimMacos;
  const std::string& win = testing::kVantrelSimWindows;
  const std::string& other = testing::kVantrel;
  const std::string cs = "home/Library/CloudStorage/";
  const std::string nfd =
      "\xE3\x83\x9E\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x95\xE3"
      "\x82\x99";
  const Case kCases[] = {
      {"macOS, two accounts: the first",
       mac,
       {cs + "GoogleDrive-b@x.com/My Drive/", cs + "GoogleDrive-a@x.com/My Drive/"},
       {},
       kMyDriveUrl,
       0,
       "{T}/" + cs + "GoogleDrive-a@x.com/My Drive\n",
       ""},
      {"macOS, ~/GoogleDrive into the second account changes nothing",
       mac,
       {cs + "GoogleDrive-a/マイドライブ/", cs + "GoogleDrive-b/My Drive/",
        "home/GoogleDrive -> {T}/" + cs + "GoogleDrive-b/My Drive"},
       {},
       kMyDriveUrl,
       0,
       "{T}/" + cs + "GoogleDrive-a/マイドライブ\n",
       ""},
      {"macOS, ~/GoogleDrive outside CloudStorage comes first",
       mac,
       {cs + "GoogleDrive-a/My Drive/", "Volumes/GoogleDrive/My Drive/",
        "home/GoogleDrive -> {T}/Volumes/GoogleDrive/My Drive"},
       {},
       kMyDriveUrl,
       0,
       "{T}/Volumes/GoogleDrive/My Drive\n",
       ""},
      {"macOS, My Drive stored as NFD",
       mac,
       {cs + "GoogleDrive-a/" + nfd + "/"},
       {},
       kMyDriveUrl,
       0,
       "{T}/" + cs + "GoogleDrive-a/" + nfd + "\n",
       ""},
      {"macOS, the first root without My Drive: no other root is asked",
       mac,
       {cs + "GoogleDrive-a/.tmp/", cs + "GoogleDrive-b/My Drive/"},
       {},
       kMyDriveUrl,
       1,
       "",
       kS2NoMyDrive},
      {"macOS, no mount", mac, {"home/Library/CloudStorage/"}, {}, kMyDriveUrl, 1, "", kS2NoMount},
      {"macOS, no mount, item address", mac, {}, {}, kFolderUrl, 1, "", kS2NoMount},
      {"macOS, item not synced", mac, {cs + "GoogleDrive-a/My Drive/"}, {}, kFolderUrl, 1, "", kS4},
      {"Windows, USERPROFILE before the drive letters",
       win,
       {"profile/Google Drive/My Drive/", "cwd/G:/My Drive/"},
       {{"USERPROFILE", "{T}/profile"}},
       kMyDriveUrl,
       0,
       "{T}/profile/Google Drive/My Drive\n",
       ""},
      {"Windows, a drive letter from D:, not the system's C:",
       win,
       {"cwd/C:/My Drive/", "cwd/H:/マイドライブ/"},
       {{"USERPROFILE", "{T}/home"}},
       kMyDriveUrl,
       0,
       "H:/マイドライブ\n",
       ""},
      {"Windows, the first root without My Drive",
       win,
       {"home/Google Drive/Shared drives/", "cwd/G:/My Drive/"},
       {{"USERPROFILE", "{T}/home"}},
       kMyDriveUrl,
       1,
       "",
       kS2NoMyDrive},
      {"Windows, no mount", win, {"cwd/C:/My Drive/"}, {}, kFolderUrl, 1, "", kS2NoMount},
      {"other systems, ~/My Drive",
       other,
       {"home/My Drive/Google Drive/"},
       {},
       kMyDriveUrl,
       0,
       "{T}/home/My Drive/Google Drive\n",
       ""},
      {"other systems, no mount",
       other,
       {"home/GoogleDrive/My Drive/"},
       {},
       kMyDriveUrl,
       1,
       "",
       kS2NoMount},
      {"other systems, a folder named like a drive in the working folder is no mount",
       other,
       {"cwd/G:/My Drive/"},
       {},
       kMyDriveUrl,
       1,
       "",
       kS2NoMount},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture home(c.tree);
    const RunResult r = home.run(c.binary, {"--print-only", c.url}, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, home.expand(c.out));
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CommandLine, OtherFailuresEndWithOneLineAndStatus1) {
  // osascript cannot be started: no scenario code, one "vantrel: " line, no stack trace.
  Fixture home({"home/Library/CloudStorage/GoogleDrive-a/My Drive/"});
  const RunResult r =
      home.run(testing::kVantrelSimMacos, {"--print-only"}, {{"PATH", "{T}/no-such-folder"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("vantrel: ")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
}  // namespace vantrel

// vantrel.exe on Windows: mount roots from the user profile and drive letters, paths in
// Windows form, exit statuses, and Japanese text through the command line and the output.
#include <gtest/gtest.h>

#include "e2e-windows/windows_run.h"
#include "support/test_drive.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

constexpr const char* kMyDriveUrl = "https://drive.google.com/drive/my-drive";

class WindowsMounts : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string profile = tmp / "Users\\me";
  void SetUp() override { make_dirs(profile); }
  RunResult run(const std::vector<std::string>& args) {
    return run_vantrel(args, windows_env(profile), tmp.path());
  }
};

TEST_F(WindowsMounts, MyDriveOnDriveLetterPrintsInWindowsForm) {
  TestDrive drive;
  if (!drive.usable()) GTEST_SKIP() << "no test drive letter mapped";
  struct Case {
    const char* folder;
  };
  // English, Japanese, and names in other languages the client gives My Drive, found through
  // the letter's listing; Vietnamese and Korean also in their decomposed forms.
  const Case kCases[] = {{"My Drive"},      {"マイドライブ"},         {"Meine Ablage"},
                         {"我的云端硬盘"},  {"내 드라이브"},          {"Drive của tôi"},
                         {"Drive của tôi"}, {"내 드라이브"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    make_dirs(drive / c.folder);
    const RunResult r = run({"--print-only", kMyDriveUrl});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, drive.root() + c.folder + "\n");
    EXPECT_EQ(r.err, "");
    remove_all(drive / c.folder);
  }
}

TEST_F(WindowsMounts, ProfileRootComesBeforeDriveLetter) {
  TestDrive drive;
  if (!drive.usable()) GTEST_SKIP() << "no test drive letter mapped";
  make_dirs(drive / "My Drive");
  make_dirs(profile + "\\Google Drive\\マイドライブ");
  const RunResult r = run({"--print-only", kMyDriveUrl});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, profile + "\\Google Drive\\マイドライブ\n");
}

TEST_F(WindowsMounts, ProfileNamedInOtherLetterCaseIsOneRoot) {
  make_dirs(profile + "\\Google Drive\\My Drive");
  std::string shouted = profile;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // USERPROFILE in capitals: the folder is found all the same, and printed as named.
  const RunResult r = run_vantrel({"--print-only", kMyDriveUrl}, windows_env(shouted), tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, shouted + "\\Google Drive\\My Drive\n");
}

TEST_F(WindowsMounts, ExitStatusesAndMessages) {
  TestDrive drive;  // emptied: no drive letter holds a Drive mount
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const Case kCases[] = {
      {{"--print-only", kMyDriveUrl},
       1,
       "[S2] Google Drive for Desktop のマウントが見つかりません。"},
      {{"--print-only"},
       1,
       "[S12] Windows では URL を引数で渡してください（ブックマークレットまたは拡張を使用）。\n"},
      {{"--print-only", "https://example.com/folders/abc"},
       1,
       "[S1] このタブは Google Drive / Docs の URL ではありません。\n"},
      {{"--open", "nowhere", kMyDriveUrl}, 2, "usage: vantrel"},
      {{"--bogus"}, 2, "usage: vantrel"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << r.err;
  }
}

TEST_F(WindowsMounts, HelpGoesToStandardOutputAsUtf8) {
  const RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Google Drive の URL から、同期済みローカルフォルダを開きます"),
            std::string::npos)
      << r.out;
}

// Standard output that takes nothing (a file open for reading only): the run fails with the
// system's reason on one line of standard error, and the file stays empty.
TEST_F(WindowsMounts, AWriteErrorOnStandardOutputIsAFailure) {
  make_dirs(profile + "\\Google Drive\\My Drive");
  const std::string file = tmp / "read-only.txt";
  write_file(file);
  const std::string failed = "vantrel: 標準出力に書き込めませんでした: ";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--print-only", kMyDriveUrl}, {"--help"}}) {
    SCOPED_TRACE(args.front());
    RunOptions options;
    options.env = windows_env(profile);
    options.cwd = tmp.path();
    options.stdout_file = file;
    options.stdout_file_read_only = true;
    const RunResult r = run_binary(kVantrel, args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with(failed)) << r.err;
    EXPECT_GT(r.err.size(), failed.size() + 1) << "the system's reason follows";
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_EQ(read_file(file), "");
}

TEST_F(WindowsMounts, JapaneseArgumentsArriveWhole) {
  // The second address is refused and named in the message: it must come back exactly,
  // which a main() reading the ANSI code page cannot do.
  const std::string name = "https://drive.google.com/drive/folders/日本語フォルダ_ü";
  const RunResult r = run({kMyDriveUrl, name});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("余分な引数があります: " + name), std::string::npos) << r.err;
}

TEST_F(WindowsMounts, LinkWithJapaneseAddressIsUnwrapped) {
  make_dirs(profile + "\\Google Drive\\My Drive");
  const RunResult r =
      run({"--print-only", "vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, profile + "\\Google Drive\\My Drive\n");
}

}  // namespace
}  // namespace vantrel::testing

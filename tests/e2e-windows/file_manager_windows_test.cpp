// Explorer's verbs on Windows: the registered command line, with the item in place of "%1",
// started with CreateProcessW as Explorer starts it, once per selected item and all at once.
// The addresses of every item end up on the clipboard together; names that cmd or a shell
// would read ("%", "$", "&", "^", a leading "-") reach vantrel-link.exe as one path each.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e-windows/windows_run.h"
#include "support/metadata_fixture.h"
#include "support/test_drive.h"
#include "support/testing.h"
#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::testing {
namespace {

const std::string kFolders = "https://drive.google.com/drive/folders/";

// Starts `command_line` as Explorer starts a verb's command, in `env`; the process's handle.
// With `err_file`, its error output goes to that file (Explorer gives it none); with
// `thread`, it starts suspended and its main thread is handed back to be resumed.
HANDLE start_command_line(const std::string& command_line,
                          const std::map<std::string, std::string>& env,
                          const std::string& err_file = "", HANDLE* thread = nullptr) {
  std::wstring block;  // NAME=VALUE\0...\0, sorted as Windows keeps it
  for (const auto& [name, value] : env) block += sys::widen(name + "=" + value) + L'\0';
  block += L'\0';
  std::wstring line = sys::widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE err = nullptr;
  if (!err_file.empty()) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    err = ::CreateFileW(sys::widen(err_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot create " << err_file << " (error " << ::GetLastError() << ")";
      err = nullptr;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = err;
  }
  PROCESS_INFORMATION info{};
  const BOOL started =
      ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, err != nullptr,
                       CREATE_UNICODE_ENVIRONMENT | (thread != nullptr ? CREATE_SUSPENDED : 0),
                       block.data(), nullptr, &startup, &info);
  if (err != nullptr) ::CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << command_line << " (error " << ::GetLastError() << ")";
    return nullptr;
  }
  if (thread != nullptr) {
    *thread = info.hThread;
  } else {
    ::CloseHandle(info.hThread);
  }
  return info.hProcess;
}

// Waits for each process (20 s at most in all) and gives their exit statuses.
std::vector<DWORD> wait_all(const std::vector<HANDLE>& processes) {
  std::vector<DWORD> statuses;
  for (HANDLE process : processes) {
    DWORD status = 259;  // still running
    if (process != nullptr && ::WaitForSingleObject(process, 20000) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(process, &status);
    }
    if (process != nullptr) ::CloseHandle(process);
    statuses.push_back(status);
  }
  return statuses;
}

std::vector<std::string> sorted_clipboard_lines() {
  const sys::ClipboardText read = sys::read_clipboard();
  EXPECT_FALSE(read.failure);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < read.text.size()) {
    size_t end = read.text.find("\r\n", start);
    if (end == std::string::npos) end = read.text.size();
    lines.push_back(read.text.substr(start, end - start));
    start = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A user whose Drive holds, under My Drive, folders with names that a shell or cmd would
// read, each a Drive item with its id in the metadata database.
class ExplorerVerbs : public ::testing::Test {
 protected:
  struct Entry {
    std::string name, id;
  };
  const std::vector<Entry> kEntries = {
      {"-100% $HOME & ^報告書", "1Hostile"},
      {"%USERPROFILE% a^b", "1Percent"},
      {"--open-web", "1Option"},
  };
  TempDir tmp;
  // ASCII: the fixture builders make their folders through std::filesystem from narrow text.
  std::string profile = tmp / "Users\\yamada";
  std::string my_drive;
  std::map<std::string, std::string> env;

  void SetUp() override {
    DriveHome home(profile, sys::Platform::windows);
    my_drive = home.add_mount("a@example.com") + "\\My Drive";
    MetadataDb db(home.account_db_path("118020937151236541221"));
    const std::int64_t root = db.add_folder("0AMyDrive", "My Drive");
    for (const Entry& entry : kEntries) {
      make_dirs(my_drive + "\\" + entry.name);
      db.add_folder(entry.id, entry.name, root);
    }
    env = windows_env(profile, tmp / "fake.log");
  }

  // The registered command of a verb (`placeholder` "%1" for the selected items, "%V" for the
  // open folder), with `path` put in its place as Explorer does.
  std::string command_for(const std::string& path, const std::string& placeholder = "%1",
                          const std::string& verb = "--copy-web") const {
    std::string command = "\"" + kVantrelLink + "\" " + verb + " -- \"" + placeholder + "\"";
    return command.replace(command.find(placeholder), placeholder.size(), path);
  }
};

TEST_F(ExplorerVerbs, SeveralItemsAtOnceLandTogetherOnTheClipboard) {
  ASSERT_FALSE(sys::write_clipboard("copied elsewhere"));
  std::vector<HANDLE> processes;
  std::vector<std::string> expected;
  for (const Entry& entry : kEntries) {
    processes.push_back(start_command_line(command_for(my_drive + "\\" + entry.name), env));
    expected.push_back(kFolders + entry.id);
  }
  const auto started = std::chrono::steady_clock::now();
  const std::vector<DWORD> statuses = wait_all(processes);
  EXPECT_EQ(statuses, std::vector<DWORD>(kEntries.size(), 0));
  // Without a notification area the balloon is not waited for (Wine without a desktop here).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_clipboard_lines(), expected);
  EXPECT_EQ(read_file(tmp / "fake.log"), "");  // nothing opened
}

TEST_F(ExplorerVerbs, OpenFolderBackgroundAndAFailingItem) {
  // The background verb: "%V" is the open folder itself.
  ASSERT_FALSE(sys::write_clipboard("copied elsewhere"));
  const std::string folder = my_drive + "\\" + kEntries[0].name;
  EXPECT_EQ(wait_all({start_command_line(command_for(folder, "%V"), env)}), std::vector<DWORD>{0});
  EXPECT_EQ(sys::read_clipboard().text, kFolders + kEntries[0].id);

  // An item outside Drive: status 1, the clipboard as it was (no message box without a
  // display: Wine shows none and the program ends).
  ASSERT_FALSE(sys::write_clipboard("copied elsewhere"));
  make_dirs(tmp / "elsewhere");
  EXPECT_EQ(wait_all({start_command_line(command_for(tmp / "elsewhere"), env)}),
            std::vector<DWORD>{1});
  EXPECT_EQ(sys::read_clipboard().text, "copied elsewhere");
}

// The background verb in a drive's root: Explorer's quoted "%V" is "G:\", whose backslash
// makes the closing quote part of the argument (`G:"`). It is read as the root, and the
// failure says that a mount's root is no Drive item.
TEST_F(ExplorerVerbs, DriveRootFromTheBackgroundIsTheMountsRoot) {
  TestDrive drive;
  if (!drive.usable()) GTEST_SKIP() << "no test drive letter mapped";
  make_dirs(drive / "My Drive");
  ASSERT_FALSE(sys::write_clipboard("copied elsewhere"));
  EXPECT_EQ(wait_all({start_command_line(command_for(drive.root(), "%V"), env)}),
            std::vector<DWORD>{1});
  EXPECT_EQ(sys::read_clipboard().text, "copied elsewhere");

  RunOptions options;
  options.env = env;
  options.cwd = tmp.path();
  const std::string arrived = drive.root().substr(0, 2) + "\"";
  const RunResult run = run_binary(kVantrelLink, {"--copy-web", "--", arrived}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "[S1] " + drive.root() +
                         ": Drive のアイテムではないフォルダです（マウントのルート、または"
                         "ショートカットの置き場）: " +
                         drive.root() + "\n");
}

TEST_F(ExplorerVerbs, OpenInBrowserTakesTheNameAsAPath) {
  const std::string path = my_drive + "\\" + kEntries[2].name;  // "--open-web"
  const std::string command = command_for(path, "%1", "--open-web");
  EXPECT_EQ(wait_all({start_command_line(command, env)}), std::vector<DWORD>{0});
  // The browser is started detached: its record may come a moment after the run ends.
  for (int i = 0; i < 100 && read_file(tmp / "fake.log").empty(); ++i) ::Sleep(100);
  EXPECT_EQ(read_fake_log(tmp / "fake.log"),
            (std::vector<FakeCall>{{"explorer", kFolders + kEntries[2].id}}));
}

// "ブラウザで開く" on a selection: Explorer starts one process per item, all at once, and
// the processes count each other. A selection over the limit opens nothing, and only one of
// them says so (the message box's text is its error output); a small one opens every item.
// Explorer creates them within milliseconds; Wine takes longer for each, so they are created
// suspended and resumed together, as if none had run before the last was created.
TEST_F(ExplorerVerbs, OpenInBrowserCountsTheWholeSelection) {
  struct Case {
    size_t items;
    bool refused;
  };
  const Case kCases[] = {{21, true}, {3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.items) + " items");
    std::remove((tmp / "fake.log").c_str());
    std::vector<HANDLE> processes, threads;
    std::vector<FakeCall> expected;
    for (size_t i = 0; i < c.items; ++i) {
      const Entry& entry = kEntries[i % kEntries.size()];
      HANDLE thread = nullptr;
      processes.push_back(start_command_line(
          command_for(my_drive + "\\" + entry.name, "%1", "--open-web"), env,
          tmp / (std::to_string(c.items) + "-" + std::to_string(i) + ".err"), &thread));
      if (thread != nullptr) threads.push_back(thread);
      expected.push_back({"explorer", kFolders + entry.id});
    }
    for (HANDLE thread : threads) {
      ::ResumeThread(thread);
      ::CloseHandle(thread);
    }
    EXPECT_EQ(wait_all(processes), std::vector<DWORD>(c.items, c.refused ? 1 : 0));
    std::vector<std::string> errors;
    for (size_t i = 0; i < c.items; ++i) {
      const std::string err =
          read_file(tmp / (std::to_string(c.items) + "-" + std::to_string(i) + ".err"));
      if (!err.empty()) errors.push_back(err);
    }
    if (c.refused) {
      EXPECT_EQ(errors, std::vector<std::string>{
                            "vantrel: ブラウザで一度に開けるのは 20 件までです（選んだ項目: 21 "
                            "件）。どれも開いていません。項目を減らして、もう一度実行してください。"
                            "\n"});
      EXPECT_EQ(read_file(tmp / "fake.log"), "");
      continue;
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The browser is started detached: its records may come a moment after the runs end.
    std::vector<FakeCall> calls;
    for (int i = 0; i < 100 && (calls = read_fake_log(tmp / "fake.log")).size() < c.items; ++i) {
      ::Sleep(100);
    }
    std::sort(calls.begin(), calls.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls, expected);
  }
}

}  // namespace
}  // namespace vantrel::testing

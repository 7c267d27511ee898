// Linux under Windows (WSL) beside Drive for desktop, through the command that reads a fixture's
// mount table: a folder on a Windows drive opened in Explorer (explorer.exe), `--copy` on
// Windows' clipboard through clip.exe where no Linux program serves, and what stays as it was
// without WSL or for a Linux folder.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kVantrelFixtureMounts = VANTREL_BIN_FIXTURE_MOUNTS;
constexpr const char* kAccount = "118020937151236541221";
constexpr const char* kFolderUrl = "https://drive.google.com/drive/folders/";

// The folders of My Drive, by id: names that Explorer's command line or a shell would read
// specially.
struct Folder {
  const char* id;
  const char* name;
};
const Folder kFolders[] = {
    {"1Plain", "Project"}, {"1Japanese", "計画 2026"}, {"1Hostile", "a $b;c 'd' & %PATH% ^e"},
    {"1Comma", "x,y"},     {"1Equals", "k=v"},         {"1Quote", "say \"hi\""},
};

// A mount point as the kernel writes it in the mount table.
std::string mountinfo_escaped(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ') {
      out += "\\040";
    } else if (c == '\\') {
      out += "\\134";
    } else {
      out += c;
    }
  }
  return out;
}

// The bytes of UTF-8 text in UTF-16 LE, by the C library's own converter.
std::string utf16le(const std::string& utf8) {
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* to = out.data();
  size_t to_left = out.size();
  iconv(cd, &in, &in_left, &to, &to_left);
  iconv_close(cd);
  out.resize(out.size() - to_left);
  return out;
}

bool kernel_names_microsoft() {
  std::ifstream release("/proc/sys/kernel/osrelease");
  std::string text;
  std::getline(release, text);
  return text.find("icrosoft") != std::string::npos;
}

// A home with Drive for desktop's folder at ~/Google Drive, mounted in the fixture's mount
// table as WSL 2 mounts the Windows drive G: (9p), a database naming the folders of
// `kFolders`, and optionally a C: drive holding Windows' own explorer.exe and clip.exe.
class WslHome {
 public:
  WslHome() : home_(tmp_ / "home", sys::Platform::other), root_(home_.add_mount("a@example.com")) {
    MetadataDb db(home_.account_db_path(kAccount));
    const std::int64_t top = db.add_folder("0ARoot", "My Drive");
    for (const Folder& f : kFolders) {
      db.add_folder(f.id, f.name, top);
      make_dirs(folder(f.name));
    }
    db.close();
    make_dirs(tmp_ / "cwd");
    make_fake_bin(tmp_ / "c/Windows", {"explorer.exe"});
    make_fake_bin(tmp_ / "c/Windows/System32", {"clip.exe"});
    mount(true, false);
  }

  // The mount table: the root file system, with `g_drive` G: at the Drive folder, with
  // `c_drive` C: at the fixture's C: drive.
  void mount(bool g_drive, bool c_drive) const {
    std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    if (c_drive) {
      table += "97 22 0:46 / " + mountinfo_escaped(tmp_ / "c") +
               " rw,noatime - 9p C:\\134 rw,aname=drvfs;path=C:\\134;uid=1000;symlinkroot=/mnt/\n";
    }
    if (g_drive) {
      table += "98 22 0:47 / " + mountinfo_escaped(root_) +
               " rw,noatime - 9p drvfs rw,dirsync,aname=drvfs;path=G:\\;uid=1000\n";
    }
    write_file(home_.home() + "/proc/self/mountinfo", table);
  }

  // Runs `binary` with only `tools` of the fake programs on PATH, the fakes recording to a
  // fresh log, WSL's variable set when `wsl`, and `env` added.
  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                const std::vector<std::string>& tools, bool wsl,
                const std::map<std::string, std::string>& env = {}) {
    remove_all(log());
    remove_all(cwd_log());
    remove_all(tmp("stdin"));
    RunOptions options;
    options.env = {{"HOME", home_.home()},
                   {"PATH", make_fake_bin(tmp_ / ("bin" + std::to_string(++bins_)), tools)},
                   {"VANTREL_FAKE_LOG", log()},
                   {"VANTREL_FAKE_CWD_LOG", cwd_log()}};
    if (wsl) options.env["WSL_DISTRO_NAME"] = "Ubuntu";
    for (const auto& [name, value] : env) options.env[name] = value;
    options.cwd = tmp_ / "cwd";
    return run_binary(binary, args, options);
  }

  std::string folder(const std::string& name) const { return root_ + "/My Drive/" + name; }
  std::string tmp(const std::string& relative) const { return tmp_ / relative; }
  std::string log() const { return tmp("fake.log"); }
  std::string cwd_log() const { return tmp("cwd.log"); }
  std::vector<FakeCall> calls() const { return read_fake_log(log()); }
  std::vector<std::string> cwds() const { return read_fake_cwd_log(cwd_log()); }

 private:
  TempDir tmp_;
  DriveHome home_;
  std::string root_;
  int bins_ = 0;
};

TEST(WslOpen, ExplorerGetsTheWindowsPathAsOneArgument) {
  WslHome home;
  // A path that Explorer would split into fields (a comma, an equals sign) or that no Windows
  // name can hold (a double quote, which WSL maps) goes over as Explorer's working folder.
  struct Case {
    const char* id;
    std::string argument;
    bool by_working_folder;
  };
  const Case kCases[] = {
      {"1Plain", "G:\\My Drive\\Project", false},
      {"1Japanese", "G:\\My Drive\\計画 2026", false},
      {"1Hostile", "G:\\My Drive\\a $b;c 'd' & %PATH% ^e", false},
      {"1Comma", ".", true},
      {"1Equals", ".", true},
      {"1Quote", ".", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    std::string name;
    for (const Folder& f : kFolders) {
      if (std::string(f.id) == c.id) name = f.name;
    }
    // Explorer ends with status 1 even when it opened the window.
    const RunResult run =
        home.run(kVantrelFixtureMounts, {std::string(kFolderUrl) + c.id},
                 {"explorer.exe", "xdg-open"}, true, {{"VANTREL_FAKE_EXPLORER_EXE_STATUS", "1"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, home.folder(name) + "\n");
    EXPECT_EQ(home.calls(), (std::vector<FakeCall>{{"explorer.exe", c.argument}}));
    if (c.by_working_folder) {
      EXPECT_EQ(home.cwds(), std::vector<std::string>{home.folder(name)});
    } else {
      EXPECT_EQ(home.cwds(), std::vector<std::string>{home.tmp("cwd")});
    }
  }
}

TEST(WslOpen, ExplorerOnlyForAWindowsDriveUnderWsl) {
  if (kernel_names_microsoft()) GTEST_SKIP() << "this machine is WSL itself";
  WslHome home;
  const std::string folder = home.folder("Project");
  struct Case {
    const char* label;
    bool wsl;
    bool g_drive;  // the folder lies on a mounted Windows drive
    bool c_drive;  // the C: drive, with Windows' programs, is mounted
    std::vector<std::string> tools;
    std::vector<FakeCall> calls;
    const char* error;  // a part of the failure line; "" for success
  };
  const Case kCases[] = {
      {"WSL, explorer.exe on PATH",
       true,
       true,
       false,
       {"explorer.exe", "xdg-open"},
       {{"explorer.exe", "G:\\My Drive\\Project"}},
       ""},
      // appendWindowsPath=false leaves Windows' folders off PATH.
      {"WSL, explorer.exe only on C:",
       true,
       true,
       true,
       {"xdg-open"},
       {{"explorer.exe", "G:\\My Drive\\Project"}},
       ""},
      {"without WSL", false, true, true, {"explorer.exe", "xdg-open"}, {{"xdg-open", folder}}, ""},
      {"WSL, a Linux folder",
       true,
       false,
       true,
       {"explorer.exe", "xdg-open"},
       {{"xdg-open", folder}},
       ""},
      {"WSL, no explorer.exe", true, true, false, {"xdg-open"}, {{"xdg-open", folder}}, ""},
      {"WSL, nothing to open with", true, true, false, {}, {}, "explorer.exe も xdg-open も"},
      {"without WSL, nothing to open with",
       false,
       true,
       true,
       {},
       {},
       "この OS ではフォルダを開けません"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    home.mount(c.g_drive, c.c_drive);
    const RunResult run =
        home.run(kVantrelFixtureMounts, {std::string(kFolderUrl) + "1Plain"}, c.tools, c.wsl);
    EXPECT_EQ(home.calls(), c.calls);
    if (*c.error == '\0') {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, folder + "\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("[S2]"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
  }
}

TEST(WslOpen, TheTerminalOpensInTheLinuxPath) {
  WslHome home;
  const RunResult run = home.run(
      kVantrelFixtureMounts, {"--open", "both", "--no-promo", std::string(kFolderUrl) + "1Plain"},
      {"explorer.exe", "x-terminal-emulator"}, true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(home.calls(),
            (std::vector<FakeCall>{
                {"explorer.exe", "G:\\My Drive\\Project"},
                {"x-terminal-emulator", "-e",
                 "bash -lc 'cd '\"'\"'" + home.folder("Project") + "'\"'\"'; exec bash'"},
            }));
}

TEST(WslOpen, AnExplorerThatCannotStartIsReportedWithWhatToCheck) {
  WslHome home;
  // What a .exe is to a Linux without WSL's interop: a file it cannot execute.
  const std::string bad = home.tmp("bad/explorer.exe");
  write_file(bad, "MZ not a Linux program\n");
  ::chmod(bad.c_str(), 0755);
  const RunResult run = home.run(kVantrelFixtureMounts, {std::string(kFolderUrl) + "1Plain"}, {},
                                 true, {{"PATH", home.tmp("bad")}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("[S2] エクスプローラー（explorer.exe）を起動できませんでした: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("/etc/wsl.conf の [interop]"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(WslOpen, CopyReachesWindowsClipboardWhereNoLinuxProgramServes) {
  if (kernel_names_microsoft()) GTEST_SKIP() << "this machine is WSL itself";
  WslHome home;
  home.mount(true, true);
  const std::string path = home.folder("計画 2026");
  struct Case {
    const char* label;
    bool wsl;
    std::vector<std::string> tools;
    std::map<std::string, std::string> env;
    std::string program;  // the one that gets the text; "" for none
    std::string input;    // what it reads
  };
  const std::string windows_text = "\xFF\xFE" + utf16le(path);
  const Case kCases[] = {
      {"WSL, no display", true, {"clip.exe", "xclip"}, {}, "clip.exe", windows_text},
      {"WSL, a display without a program",
       true,
       {"clip.exe"},
       {{"DISPLAY", ":0"}},
       "clip.exe",
       windows_text},
      {"WSL, clip.exe only on C:", true, {}, {}, "clip.exe", windows_text},
      // WSLg shares the display's clipboard with Windows: its program stays first.
      {"WSL, xclip on a display", true, {"xclip", "clip.exe"}, {{"DISPLAY", ":0"}}, "xclip", path},
      {"without WSL", false, {"clip.exe"}, {}, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::map<std::string, std::string> env = c.env;
    env["VANTREL_FAKE_CLIP_EXE_STDIN"] = home.tmp("stdin");
    env["VANTREL_FAKE_XCLIP_STDIN"] = home.tmp("stdin");
    const RunResult run = home.run(
        kVantrelFixtureMounts, {"--copy", "--print-only", std::string(kFolderUrl) + "1Japanese"},
        c.tools, c.wsl, env);
    EXPECT_EQ(run.out, path + "\n");
    const std::vector<FakeCall> calls = home.calls();
    if (c.program.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(calls.empty());
      EXPECT_NE(run.err.find("画面のセッション"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].front(), c.program);
    EXPECT_EQ(read_file(home.tmp("stdin")), c.input);
  }
}

TEST(WslOpen, BatchCopyOfTheFileManagersEntryHasWindowsLines) {
  WslHome home;
  // vantrel-link reads the system's mount table: clip.exe is found on PATH.
  const RunResult run =
      home.run(kVantrelLink, {"--copy-web", "--", home.folder("Project"), home.folder("計画 2026")},
               {"clip.exe"}, true, {{"VANTREL_FAKE_CLIP_EXE_STDIN", home.tmp("stdin")}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      read_file(home.tmp("stdin")),
      "\xFF\xFE" + utf16le(std::string(kFolderUrl) + "1Plain\r\n" + kFolderUrl + "1Japanese"));
}

TEST(WslOpen, PasteAndDoctorSayWhatClipExeCannotDo) {
  WslHome home;
  home.mount(true, true);
  const RunResult paste = home.run(kVantrelFixtureMounts, {"--paste", "--print-only"},
                                   {"clip.exe", "explorer.exe"}, true);
  EXPECT_EQ(paste.status, 1);
  EXPECT_NE(paste.err.find("clip.exe は Windows のクリップボードに書き込むだけで、読み取れません。"
                           "--paste には、Wayland では wl-clipboard"),
            std::string::npos)
      << paste.err;
  EXPECT_TRUE(home.calls().empty());

  const RunResult doctor =
      home.run(kVantrelFixtureMounts, {"--doctor"}, {"clip.exe", "explorer.exe"}, true);
  const std::string bin = home.tmp("bin2");
  EXPECT_NE(doctor.out.find("クリップボード: OK（" + bin + "/clip.exe。Windows のクリップボード"),
            std::string::npos)
      << doctor.out;
  EXPECT_NE(
      doctor.out.find("フォルダを開くプログラム（explorer.exe）: OK（" + bin + "/explorer.exe"),
      std::string::npos)
      << doctor.out;
  // Without xdg-open only the Linux folders cannot be opened: a warning, not what stops the tool.
  EXPECT_NE(doctor.out.find("フォルダを開くプログラム（xdg-open）: ［注意］"), std::string::npos)
      << doctor.out;
  EXPECT_TRUE(home.calls().empty());
}

}  // namespace
}  // namespace vantrel::testing

// Hostile addresses through the built binaries: huge, not UTF-8, full of control characters,
// links inside links, queries of a hundred thousand pairs, every byte value percent-escaped.
// Each run must end with its usual line and status: no crash, no hang, no sanitizer report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/testing.h"

namespace vantrel {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string kS1NotDrive = "[S1] このタブは Google Drive / Docs の URL ではありません。\n";
const std::string kS1NoItem =
    "[S1] フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。\n";
const std::string kS4 =
    "[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。\n";
const std::string kS12Empty =
    "[S12] URL が空です。Drive のタブで実行するか URL を渡してください。\n";

// The longest single argument Linux passes to a program (MAX_ARG_STRLEN less the NUL).
constexpr size_t kMaxArg = 128 * 1024 - 1;

std::string percent_encode_all(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string every_byte_escaped() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return percent_encode_all(bytes);
}

std::string padded(std::string head, char fill, size_t size) {
  head.resize(size, fill);
  return head;
}

// A Linux home with a Drive mount, the fake programs on PATH.
struct Home {
  TempDir tmp;
  Home() { testing::build_tree(tmp.path(), {"home/Google Drive/My Drive/", "cwd/"}); }
  std::string my_drive() const { return tmp / "home/Google Drive/My Drive"; }
  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                const std::string& path = testing::fake_path()) const {
    RunOptions options;
    options.env = {{"HOME", tmp / "home"}, {"PATH", path}, {"VANTREL_FAKE_LOG", tmp / "fake.log"}};
    options.cwd = tmp / "cwd";
    return testing::run_binary(binary, args, options);
  }
};

TEST(HostileInput, EveryAddressEndsWithItsLineAndStatus) {
  const std::string drive = "https://drive.google.com/drive/";
  const std::string folder = drive + "folders/";
  const std::string link = "vantrel://open?url=";
  struct Case {
    const char* name;
    std::string address;
    int status;
    std::string err;  // the whole standard error; success prints the My Drive folder
  };
  const Case kCases[] = {
      {"longest argument, one id", padded(folder, 'a', kMaxArg), 1, kS4},
      {"longest argument of slashes", padded(folder + "x", '/', kMaxArg), 1, kS4},
      {"longest argument of escapes", padded(folder, '%', kMaxArg), 1, kS1NoItem},
      {"longest argument of lead texts", padded(drive, '/', kMaxArg - 9) + "folders/z", 1, kS4},
      {"longest My Drive path", padded(drive + "u/", '1', kMaxArg - 10) + "/my-drive", 0, ""},
      {"longest host", "https://" + padded("", 'd', kMaxArg - 30) + "drive.google.com/", 1,
       kS1NoItem},
      {"longest link", link + padded(percent_encode_all(folder), 'b', kMaxArg - link.size()), 1,
       kS4},
      {"not UTF-8 host", "https://drive.google.com\xFF\xFE/drive/folders/X", 1, kS4},
      {"not UTF-8 before the id", folder + "\xC0\xAF" + "X", 1, kS1NoItem},
      {"not UTF-8 after the id", folder + "X\xED\xA0\x80\xF4\x90\x80\x80", 1, kS4},
      {"overlong slash in the path", drive + "\xC0\xAF" + "my-drive", 1, kS1NoItem},
      {"control characters around", "\x01\x7F" + folder + "X", 1, kS1NotDrive},
      {"control characters inside", folder + "X\x1B[31m\x07\r\x08", 1, kS4},
      {"line breaks trimmed", "\n\r\t\v\f" + drive + "my-drive\n", 0, ""},
      {"escape sequence host",
       "https://\x01\x7F"
       "drive.google.com\x1B/drive/my-drive",
       0, ""},
      {"unbalanced bracket host", "https://\x1B]0;drive.google.com\x07/drive/my-drive", 1,
       kS1NotDrive},
      {"link inside a link", link + percent_encode_all(link + percent_encode_all(folder + "X")), 1,
       kS1NotDrive},
      {"link inside a link, raw", link + link + folder + "X", 1, kS1NotDrive},
      {"link of a link of nothing", link + percent_encode_all(link), 1, kS1NotDrive},
      {"100000 pairs before url",
       "vantrel://open?" + std::string(100000, '&') + "url=" + percent_encode_all(folder + "X"), 1,
       kS4},
      {"30000 named pairs before url",
       [&] {
         std::string text = "vantrel://open?";
         for (int i = 0; i < 30000; ++i) text += "u=1&";
         return text + "url=" + percent_encode_all(drive + "my-drive");
       }(),
       0, ""},
      {"100000 pairs, none url", "vantrel://open?" + std::string(100000, '&'), 1, kS1NotDrive},
      {"every byte escaped", link + every_byte_escaped(), 1, kS1NotDrive},
      {"every byte escaped after an id",
       link + percent_encode_all(folder + "X") + every_byte_escaped(), 1, kS4},
      {"every byte escaped after My Drive",
       link + percent_encode_all(drive + "my-drive/") + every_byte_escaped(), 0, ""},
      {"every byte escaped in the id", folder + every_byte_escaped(), 1, kS1NoItem},
      {"every byte escaped, no url key", "vantrel:" + every_byte_escaped(), 1, kS1NotDrive},
      {"escapes of blanks only", link + "%20%09%0A%E3%80%80", 1, kS1NotDrive},
      {"link to nothing but blanks", link + "+++", 1, kS1NotDrive},
  };
  Home home;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.address.size(), kMaxArg);
    const RunResult r = home.run(testing::kVantrel, {"--print-only", c.address});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.status == 0 ? home.my_drive() + "\n" : "");
  }
}

TEST(HostileInput, OptionsThatAreNotUtf8OrHoldControlCharactersAreUsageErrors) {
  const std::vector<std::vector<std::string>> kArgs = {
      {"--open=\xFF"}, {"--open", "files\n"}, {"--\x1B[2J"},
      {"-\xFF"},       {"--print-only\x01"},  {"a", "\xFF"},
  };
  Home home;
  for (const std::vector<std::string>& args : kArgs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = home.run(testing::kVantrel, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("usage: vantrel")) << r.err;
  }
}

// Chrome's tab is read from osascript's output, which has no argument-size limit: a 10 MB
// address ends like a short one.
TEST(HostileInput, HugeAddressFromChromesTab) {
  Home home;
  const std::string bin = home.tmp / "bin";
  const std::string address = home.tmp / "address";
  testing::write_file(address, padded("https://drive.google.com/drive/my-drive/", 'a', 10 << 20));
  // Lists Chrome as running, then gives the address as its tab.
  testing::write_file(bin + "/osascript",
                      "#!/bin/sh\ncase \"$2\" in *' is running then '*)\n"
                      "  echo com.google.Chrome;;\n*) exec cat '" +
                          address + "';;\nesac\n");
  testing::make_dirs(home.tmp / "home/Library/CloudStorage/GoogleDrive-me@example.com/My Drive");
  ASSERT_EQ(::chmod((bin + "/osascript").c_str(), 0755), 0);

  const RunResult r = home.run(testing::kVantrelSimMacos, {"--print-only"}, bin + ":/usr/bin:/bin");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, home.tmp / "home/Library/CloudStorage/GoogleDrive-me@example.com/My Drive\n");
}

}  // namespace
}  // namespace vantrel

// `--verbose`: the run's steps on standard error, each line beginning with "[詳細] ", while
// standard output, the exit status and what the run does stay as they are without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

// Every trace line begins with this prefix: without_trace drops the lines that start with it, and
// each expected trace line in these tests is built by putting it in front.
const std::string kPrefix = "[詳細] ";
// The Drive folder address without its ID; the tests append an ID, and in one case a query string
// after it.
const std::string kDrive = "https://drive.google.com/drive/folders/";

// Wraps text in double quotes, as the trace quotes paths: quoted("/x") gives "\"/x\"".
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Splits on '\n' and drops the newlines themselves: "a\nb\n" and "a\nb" both give {"a", "b"},
// "\n\n" gives two empty lines, and "" gives no line at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  // Only text left after the last newline makes one more line, so a trailing newline adds no empty
  // line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines of `err` that are no trace lines.
std::string without_trace(const std::string& err) {
  // Each kept line comes back with a "\n", so an error text made only of trace lines gives "", and
  // a last line without a newline gains one.
  std::string out;
  for (const std::string& line : lines_of(err)) {
    if (!line.starts_with(kPrefix)) out += line + "\n";
  }
  return out;
}

// Whether each of `expected` begins a line of `err`, in this order (other lines may stand
// between them); a failure names the first that does not.
::testing::AssertionResult has_lines_in_order(const std::string& err,
                                              const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = lines_of(err);
  // The search moves forward only, so the expected entries must appear in their given order and
  // one line can match at most one entry.
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && !lines[at].starts_with(want)) ++at;
    // Reaching the end means no line after the previous match begins with `want`; matching is by
    // prefix, so an entry such as "[S4] " matches any line that starts that way.
    if (at == lines.size()) {
      return ::testing::AssertionFailure()
             << "no line beginning with\n  " << want << "\nin order in\n"
             << err;
    }
    // Step past the matched line so that it cannot also satisfy the next entry.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// A home with one mount root and two metadata databases: the newer one does not know the
// items, the older one does. My Drive/A/B (1FolderB) is on disk; My Drive/C (1FolderC) is
// known but not synced.
class VerboseHome {
 public:
  // The items go into the first account's database, and the second account gets only a root; the
  // mtimes set below make the second one the newer file, which the trace lists first as DB 1/2.
  explicit VerboseHome(sys::Platform platform = sys::Platform::other)
      : home_(tmp_ / "home", platform), root_(home_.add_mount("a@example.com")) {
    MetadataDb known(home_.account_db_path("111111111111111111111"));
    const std::int64_t top = known.add_folder("0AMyDriveRoot", "My Drive");
    // The inner call makes A under My Drive, and B is then added under A, giving the chain My
    // Drive / A / B.
    known.add_folder("1FolderB", "B", known.add_folder("1FolderA", "A", top));
    known.add_folder("1FolderC", "C", top);
    known.close();
    MetadataDb other(home_.account_db_path("222222222222222222222"));
    other.add_folder("0AOtherRoot", "My Drive");
    other.close();
    // Both times are set after the databases are closed; the second file is 100 seconds later,
    // which makes it the newer one.
    set_mtime(known.path(), 1'700'000'000);
    set_mtime(other.path(), 1'700'000'100);
    older_db_ = known.path();
    newer_db_ = other.path();
    // Only A/B is made on disk, and My Drive/C is never made, which is why 1FolderC is known to a
    // database but not synced.
    make_dirs(root_ + "/My Drive/A/B");
  }

  // `options` is taken by value: the home's environment, the fake log and the working folder
  // replace whatever the caller set, so callers choose only other fields such as stderr_broken.
  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                RunOptions options = {}) const {
    options.env = home_.env();
    options.env["VANTREL_FAKE_LOG"] = log();
    options.cwd = tmp_.path();
    // The log is cleared before each run, so read_fake_log afterwards sees only this run's program
    // calls; ChangesNothingButTheTraceLines depends on this when it compares two runs made in one
    // home.
    remove_all(log());
    return run_binary(binary, args, options);
  }

  std::string log() const { return tmp_ / "fake.log"; }
  const std::string& root() const { return root_; }
  const std::string& older_db() const { return older_db_; }
  const std::string& newer_db() const { return newer_db_; }

 private:
  // Declared first so it is built before home_ and root_, whose initializers use it.
  TempDir tmp_;
  DriveHome home_;
  std::string root_;
  std::string older_db_;
  std::string newer_db_;
};

TEST(Verbose, FoundItemShowsEachStepInOrder) {
  const VerboseHome home;
  const std::string path = home.root() + "/My Drive/A/B";
  // The query's resourcekey and authuser must come back in the URL trace line as the resource key
  // and account fields.
  const RunResult run =
      home.run(kVantrel, {"-v", kDrive + "1FolderB?resourcekey=0-abc&authuser=1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, path + "\n");
  // The newer database is asked first and misses, then the older one gives the chain of names,
  // then the candidate is checked, the result is given and the opener runs.
  EXPECT_TRUE(has_lines_in_order(
      run.err,
      {kPrefix + "URL: 種類=フォルダ, ID=1FolderB, リソースキー=\"0-abc\", アカウント=\"1\"",
       kPrefix + "マウント 1: " + quoted(home.root()),
       kPrefix + "メタデータ DB 1/2 " + quoted(home.newer_db()) + ": このアイテムはありません",
       kPrefix + "メタデータ DB 2/2 " + quoted(home.older_db()) +
           ": 名前の連なり \"My Drive\" / \"A\" / \"B\"（フォルダ）",
       kPrefix + "候補（metadata）: " + quoted(path) + " → あり",
       kPrefix + "結果: " + quoted(path) + "（metadata）",
       kPrefix + "起動: " + quoted(kFakeDir + "/xdg-open") + " " + quoted(path) +
           " → 終了ステータス 0"}));
  // Nothing but trace lines.
  EXPECT_EQ(without_trace(run.err), "");
}

TEST(Verbose, LinkShowsTheAddressItCarries) {
  const VerboseHome home;
  // The link carries a percent-encoded Drive address; the trace first shows the decoded address,
  // then its parsed fields.
  const std::string link =
      "vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Ffolders%2F1FolderB";
  const RunResult run = home.run(kVantrel, {"-v", "--print-only", link});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_lines_in_order(
      run.err, {kPrefix + "リンク " + quoted(link) + " の URL: " + quoted(kDrive + "1FolderB"),
                kPrefix + "URL: 種類=フォルダ, ID=1FolderB"}));
}

TEST(Verbose, NotFoundListsTheDatabasesAndCandidatesLookedAt) {
  const VerboseHome home;
  const std::string missing = home.root() + "/My Drive/C";
  // Without --no-fallback-parent this ID takes the parent fallback, as the "parent fallback" case
  // further down shows; with it the run stops at not found.
  const RunResult run =
      home.run(kVantrel, {"--verbose", "--no-fallback-parent", kDrive + "1FolderC"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Two metadata candidates are tried, below My Drive and directly below the root, then the
  // shortcut folder; the last entry is the ordinary S4 error line, matched by its prefix.
  EXPECT_TRUE(has_lines_in_order(
      run.err,
      {kPrefix + "URL: 種類=フォルダ, ID=1FolderC",
       kPrefix + "メタデータ DB 1/2 " + quoted(home.newer_db()) + ": このアイテムはありません",
       kPrefix + "メタデータ DB 2/2 " + quoted(home.older_db()) +
           ": 名前の連なり \"My Drive\" / \"C\"（フォルダ）",
       kPrefix + "候補（metadata）: " + quoted(missing) + " → なし",
       kPrefix + "候補（metadata）: " + quoted(home.root() + "/C") + " → なし",
       kPrefix + "ショートカットのフォルダ: " +
           quoted(home.root() + "/.shortcut-targets-by-id/1FolderC") + " → なし",
       kPrefix + "結果: どの方法でも見つかりませんでした", "[S4] "}));
  // When nothing is found, no program is launched.
  EXPECT_EQ(run.err.find("起動: "), std::string::npos);
}

TEST(Verbose, NoMountNamesWhereItLooked) {
  // No VerboseHome here: the home has no mount at all, and the environment holds only HOME and
  // PATH.
  TempDir tmp;
  make_dirs(tmp / "home");
  RunOptions options;
  options.env = {{"HOME", tmp / "home"}, {"PATH", fake_path()}};
  const RunResult run =
      run_binary(kVantrel, {"-v", "https://drive.google.com/drive/my-drive"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has_lines_in_order(
      run.err, {kPrefix + "URL: 種類=マイドライブ",
                kPrefix + "マウント: 見つかりません（探した場所: " +
                    quoted(tmp / "home/Google Drive") + ", " + quoted(tmp / "home/My Drive") + "）",
                "[S2] "}));
}

// macOS walks the mounts for the item's attribute: each walk says how far it went.
TEST(Verbose, MacosWalksReportTheirEntries) {
  const VerboseHome home(sys::Platform::macos);
  // 1Unknown is in no database, so both walks run and both fail before the S4 line.
  const RunResult run = home.run(kVantrelSimMacos, {"-v", "--no-notify", kDrive + "1Unknown"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      has_lines_in_order(run.err, {kPrefix + "属性の走査（共有ドライブを除く）: ",
                                   kPrefix + "属性の走査（共有ドライブを含む）: ", "[S4] "}));
  // The entry count and the time vary from run to run, so only the shape of each walk line is
  // checked.
  for (const std::string& line : lines_of(run.err)) {
    if (!line.starts_with(kPrefix + "属性の走査")) continue;
    EXPECT_NE(line.find(" 件, "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" 秒, 見つかりません")) << line;
  }
}

// `--web`: the path, the mount holding it and what each database knows of it, newest first;
// the output and status as without -v.
TEST(Verbose, WebShowsTheMountAndEachDatabase) {
  struct Case {
    const char* label;
    std::string binary;
    sys::Platform platform;
    std::string below_root;
    std::vector<std::string> older_says;  // after the newer database's line
    std::string last;
  };
  const std::string none = "このパスの項目はありません";
  // "/My Drive/New" is made on disk by the loop but is in no database, so both databases answer
  // "none" and the run ends with S4.
  const Case kCases[] = {
      {"known", kVantrel, sys::Platform::other, "/My Drive/A/B", {"項目 ID \"1FolderB\""},
       kPrefix + "結果: " + quoted(kDrive + "1FolderB")},
      {"not synced", kVantrel, sys::Platform::other, "/My Drive/New", {none}, "[S4] "},
      {"macOS, no attribute", kVantrelSimMacos, sys::Platform::macos, "/My Drive/A/B",
       {"項目 ID \"1FolderB\""}, kPrefix + "結果: " + quoted(kDrive + "1FolderB")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A fresh home for each case, so the paths made by one case do not reach the next.
    const VerboseHome home(c.platform);
    const std::string path = home.root() + c.below_root;
    make_dirs(path);
    // The plain run comes first; the traced run must match its status and output, and its error
    // lines once the trace lines are removed.
    const RunResult plain = home.run(c.binary, {"--web", path});
    const RunResult traced = home.run(c.binary, {"-v", "--web", path});
    EXPECT_EQ(traced.status, plain.status);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_EQ(without_trace(traced.err), plain.err);
    std::vector<std::string> expected = {kPrefix + "パス: " + quoted(path),
                                         kPrefix + "マウント 1: " + quoted(home.root()),
                                         kPrefix + "このパスを含むマウント: " + quoted(home.root())};
    // Only the macOS binary asks the item-id attribute first, and nothing in this home carries
    // one.
    if (c.platform == sys::Platform::macos) expected.push_back(kPrefix + "項目 ID の属性: なし");
    // The newer database holds only its root, so it knows no path in any case.
    expected.push_back(kPrefix + "メタデータ DB 1/2 " + quoted(home.newer_db()) + ": " + none);
    for (const std::string& said : c.older_says) {
      expected.push_back(kPrefix + "メタデータ DB 2/2 " + quoted(home.older_db()) + ": " + said);
    }
    expected.push_back(c.last);
    EXPECT_TRUE(has_lines_in_order(traced.err, expected));
  }
}

// The same run with and without -v: the same output, status and programs; standard error
// differs only by the trace lines.
TEST(Verbose, ChangesNothingButTheTraceLines) {
  struct Case {
    const char* label;
    std::string binary;
    sys::Platform platform;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"My Drive", kVantrel, sys::Platform::other, {"https://drive.google.com/drive/my-drive"}},
      {"found, both", kVantrel, sys::Platform::other, {"--open", "both", kDrive + "1FolderB"}},
      {"parent fallback", kVantrel, sys::Platform::other, {kDrive + "1FolderC"}},
      {"not found", kVantrel, sys::Platform::other, {kDrive + "1Unknown"}},
      {"no Drive address", kVantrel, sys::Platform::other, {"https://example.com/x"}},
      {"print only", kVantrel, sys::Platform::other, {"--print-only", kDrive + "1FolderB"}},
      {"macOS, notified", kVantrelSimMacos, sys::Platform::macos, {kDrive + "1FolderB"}},
      {"Windows", kVantrelSimWindows, sys::Platform::windows, {kDrive + "1FolderB"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const VerboseHome home(c.platform);
    const RunResult plain = home.run(c.binary, c.args);
    // Read straight after the plain run, because the next run() clears the log.
    const std::vector<FakeCall> plain_calls = read_fake_log(home.log());
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-v");
    const RunResult traced = home.run(c.binary, args);
    EXPECT_EQ(traced.status, plain.status);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_EQ(without_trace(traced.err), plain.err);
    // The traced error text must differ, which shows that -v wrote at least one trace line.
    EXPECT_NE(traced.err, plain.err);
    // The same fake programs, called in the same way, with and without -v.
    EXPECT_EQ(read_fake_log(home.log()), plain_calls);
  }
}

// A standard error nobody reads: the trace lines are dropped, and the run ends as it would
// without them, the path printed (a failure's line meets the broken pipe as it always does).
TEST(Verbose, BrokenStandardErrorChangesNothing) {
  const std::vector<std::string> kRuns[] = {
      {"--print-only", kDrive + "1FolderB"},
      {kDrive + "1FolderC"},
      {kDrive + "1Unknown"},
  };
  RunOptions broken;
  broken.stderr_broken = true;
  for (const std::vector<std::string>& args : kRuns) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const VerboseHome home;
    // Both runs use a broken standard error and are compared with each other; standard error
    // itself is not compared.
    const RunResult plain = home.run(kVantrel, args, broken);
    std::vector<std::string> traced_args = args;
    traced_args.insert(traced_args.begin(), "-v");
    const RunResult traced = home.run(kVantrel, traced_args, broken);
    EXPECT_EQ(traced.status, plain.status);
    EXPECT_EQ(traced.out, plain.out);
  }
}

}  // namespace
}  // namespace vantrel::testing

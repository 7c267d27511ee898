#include "vantrel/sys/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantrel::sys::windows_command_line;

// Splits a command line the way the Microsoft C runtime builds argv: blanks and tabs outside
// quotes separate arguments; 2n backslashes before a double quote give n backslashes and the
// quote toggles quoting; 2n+1 give n backslashes and a literal quote; other backslashes are
// literal.
std::vector<std::string> crt_split(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

TEST(WindowsCommandLine, QuotesOnlyWhereNeededAndReadsBack) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  };
  const Case kCases[] = {
      {{}, ""},
      {{"explorer", "C:\\Users\\me"}, "explorer C:\\Users\\me"},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a \"\" b"},
      {{"a b"}, "\"a b\""},
      {{"a\tb"}, "\"a\tb\""},
      // Line breaks and cmd's own special characters need no quotes under this rule.
      {{"a\nb"}, "a\nb"},
      {{"a&b|c^d%e%"}, "a&b|c^d%e%"},
      {{"a\"b"}, "a\\\"b"},
      {{"\""}, "\\\""},
      // Backslashes are doubled only before a double quote or the closing quote.
      {{"a\\b"}, "a\\b"},
      {{"a\\"}, "a\\"},
      {{"a\\\\\"b"}, "a\\\\\\\\\\\"b"},
      {{"C:\\Program Files\\"}, "\"C:\\Program Files\\\\\""},
      {{"a b\\\\"}, "\"a b\\\\\\\\\""},
      {{"a\\ b"}, "\"a\\ b\""},
      {{"日本語 フォルダ"}, "\"日本語 フォルダ\""},
      {{"cmd", "/k", "cd /d \"C:\\x y\""}, "cmd /k \"cd /d \\\"C:\\x y\\\"\""},
      {{"wt", "nt", "cmd", "/k", "cd /d \"C:\\x\\; y\\\""},
       "wt nt cmd /k \"cd /d \\\"C:\\x\\; y\\\\\\\"\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(windows_command_line(c.argv), c.line);
    // An empty vector gives an empty line, which splits into nothing; newline is no
    // separator for the runtime, so that case reads back as it is too.
    EXPECT_EQ(crt_split(c.line), c.argv);
  }
}

}  // namespace

#include "vantrel/sys/cmdline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using vantrel::sys::cmd_command_line;
using vantrel::sys::cmd_escape;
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

// What cmd's caret and quote pass makes of a command text: a caret outside double quotes
// gives the next character as it is, a double quote opens or closes a quoted run and stays.
// No value when an operator (& | < > or a parenthesis) would act outside quotes.
std::optional<std::string> cmd_reads(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      out += c;
      if (c == '"') quoted = false;
    } else if (c == '^') {
      if (++i < text.size()) out += text[i];
    } else if (c == '"') {
      out += c;
      quoted = true;
    } else if (std::string_view("&|<>()").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(CmdEscape, EveryOperatorAndQuoteIsEscapedAndReadsBack) {
  struct Case {
    std::string command;
    std::string escaped;
  };
  const Case kCases[] = {
      {"", ""},
      {"echo hi", "echo hi"},
      {"cd /d \"C:\\a&b\" && echo x^&y", "cd /d ^\"C:\\a^&b^\" ^&^& echo x^^^&y"},
      {"a|b<c>d(e)f", "a^|b^<c^>d^(e^)f"},
      {"\"\"", "^\"^\""},
      // After a percent sign a caret: "%^OS%" names no variable, and cmd then drops the caret.
      {"%OS%", "%^OS%"},
      {"100%", "100%"},
      {"%%x", "%^%^x"},
      {"%&", "%^&"},
      {"%\"", "%^\""},
      {"マイ (1) ;,=", "マイ ^(1^) ;,="},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(cmd_escape(c.command), c.escaped);
    // Nothing acts, and (for texts without "%") cmd reads back the command itself.
    const std::optional<std::string> read = cmd_reads(c.escaped);
    ASSERT_TRUE(read.has_value());
    if (c.command.find('%') == std::string::npos) {
      EXPECT_EQ(*read, c.command);
    }
  }
}

TEST(CmdCommandLine, WordsAfterTheSwitchStayAndANestedCmdGetsItsCommandWhole) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  };
  const Case kCases[] = {
      {{"cmd"}, "cmd"},
      {{"cmd", "/k"}, "cmd /k"},
      {{"cmd", "echo", "a b"}, "cmd echo \"a b\""},
      // cmd reads the words after its switch as one command of its own syntax.
      {{"cmd", "/d", "/c", "cd /d \"C:\\x y\\\" && echo a&b"},
       "cmd /d /c cd /d \"C:\\x y\\\" && echo a&b"},
      {{"cmd", "/c", "echo", "%OS%", "(1)"}, "cmd /c echo %OS% (1)"},
      // The new window's cmd gets the whole command; the first cmd only starts it.
      {{"cmd", "/c", "start", "cmd", "/k", "cd /d \"C:\\a&b\" && echo x && echo u^&v"},
       "cmd /c start cmd /k cd /d ^\"C:\\a^&b^\" ^&^& echo x ^&^& echo u^^^&v"},
      {{"C:\\Windows\\System32\\CMD.EXE", "/C", "start", "Cmd.exe", "/K", "echo %OS%"},
       "C:\\Windows\\System32\\CMD.EXE /C start Cmd.exe /K echo %^OS%"},
      {{"cmd", "/c", "start", "cmd", "/k"}, "cmd /c start cmd /k"},
      // Each level of nesting escapes once more.
      {{"cmd", "/c", "cmd", "/c", "cmd", "/k", "echo a&b"}, "cmd /c cmd /c cmd /k echo a^^^&b"},
      // A "/k" that follows no cmd is a word like any other.
      {{"cmd", "/c", "find", "/k", "a&b"}, "cmd /c find /k a&b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(cmd_command_line(c.argv), c.line);
  }
}

}  // namespace

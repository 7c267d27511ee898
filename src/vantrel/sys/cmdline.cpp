#include "vantrel/sys/cmdline.h"

#include "vantrel/sys/text.h"

namespace vantrel::sys {

namespace {

bool _is_command_switch(std::string_view arg) {
  const std::string lower = ascii_lower(arg);
  return lower == "/c" || lower == "/k";
}

// The arguments from `first` on, joined with blanks, the words of a nested cmd's command
// escaped for the cmd that reads them first.
std::string _cmd_words(const std::vector<std::string>& argv, size_t first) {
  std::string line;
  for (size_t i = first; i < argv.size(); ++i) {
    if (i > first) line += ' ';
    line += argv[i];
    if (i > first && is_cmd(argv[i - 1]) && _is_command_switch(argv[i])) {
      const std::vector<std::string> nested(argv.begin() + static_cast<std::ptrdiff_t>(i - 1),
                                            argv.end());
      // The nested cmd's own command line, less its name and switch.
      const std::string nested_command = _cmd_words(nested, 2);
      if (!nested_command.empty()) line += ' ' + cmd_escape(nested_command);
      break;
    }
  }
  return line;
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string& arg = argv[i];
    const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
      } else {
        line.append(backslashes, '\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(quote ? backslashes * 2 : backslashes, '\\');
    if (quote) line += '"';
  }
  return line;
}

std::string cmd_escape(std::string_view command) {
  std::string out;
  out.reserve(command.size() * 2);
  bool after_percent = false;
  for (char c : command) {
    const bool special = std::string_view("&|<>^()\"").find(c) != std::string_view::npos;
    // A caret right after a percent sign makes the name between two of them one that no
    // variable has; cmd drops the caret afterwards.
    if (special || after_percent) out += '^';
    out += c;
    after_percent = c == '%';
  }
  return out;
}

std::string cmd_command_line(const std::vector<std::string>& argv) {
  for (size_t i = 1; i < argv.size(); ++i) {
    if (!_is_command_switch(argv[i])) continue;
    std::string line = windows_command_line(
        std::vector<std::string>(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(i + 1)));
    const std::string words = _cmd_words(argv, i + 1);
    if (!words.empty()) line += ' ' + words;
    return line;
  }
  return windows_command_line(argv);
}

bool is_cmd(std::string_view program) {
  const size_t slash = program.find_last_of("/\\");
  const std::string name =
      ascii_lower(slash == std::string_view::npos ? program : program.substr(slash + 1));
  return name == "cmd" || name == "cmd.exe";
}

}  // namespace vantrel::sys

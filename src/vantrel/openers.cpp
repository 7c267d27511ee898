#include "vantrel/openers.h"

#include <string>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"

namespace vantrel::openers {

using errors::VantrelError;

namespace {

constexpr std::string_view kNoFolderMessage = "ディレクトリがありません: ";
constexpr std::string_view kNoFileManagerMessage =
    "この OS ではフォルダを開けません。Drive for Desktop: ";
constexpr std::string_view kNoTerminalMessage = "利用可能なターミナルが見つかりません。";

/// Where iTerm must be installed for the terminal opener to script it.
constexpr std::string_view ITERM_APP = "/Applications/iTerm.app";

/// The terminal emulators tried on other systems, most preferred first.
constexpr std::string_view TERMINAL_EMULATORS[] = {"x-terminal-emulator", "gnome-terminal",
                                                   "konsole", "xterm"};

// Each backslash doubled, then each double quote preceded by a backslash: the inside of an
// AppleScript string literal.
std::string _applescript_escape(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Replaces every occurrence of `from` (one character) by `to`.
std::string _replace_all(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// The folder an opener acts on: `directory` when it is a folder, else its parent, which must
// then be a folder.
std::string _target_folder(std::string_view directory) {
  std::string folder = sys::is_dir(directory) ? std::string(directory) : sys::parent(directory);
  if (!sys::is_dir(folder)) {
    throw VantrelError(errors::S4_NOT_SYNCED, std::string(kNoFolderMessage) + folder);
  }
  return folder;
}

// Starts the program and waits for it unless `detach`; its exit status does not matter to
// the caller.
void _start(const std::vector<std::string>& argv, bool detach = false) {
  sys::RunOptions options;
  options.detach = detach;
  static_cast<void>(sys::run(argv, options));
}

std::string _iterm_script(const std::string& folder, const std::string& promo) {
  return "\n"
         "set folderPath to " +
         applescript_string(folder) +
         "\n"
         "tell application \"iTerm\"\n"
         "    activate\n"
         "    if (count of windows) = 0 then\n"
         "        create window with default profile\n"
         "    else\n"
         "        tell current window\n"
         "            create tab with default profile\n"
         "        end tell\n"
         "    end if\n"
         "    tell current session of current window\n"
         "        write text \"cd \" & quoted form of folderPath & \"; " +
         promo +
         "true\"\n"
         "    end tell\n"
         "end tell\n";
}

std::string _terminal_script(const std::string& folder, const std::string& promo) {
  return "\n"
         "tell application \"Terminal\"\n"
         "    activate\n"
         "    do script \"cd " +
         _applescript_escape(sh_quote(folder)) + "; " + promo +
         "true\"\n"
         "end tell\n";
}

// The command the new cmd carries out: change to the folder, then echo the promo lines with
// the address's "&" escaped for cmd.
std::string _cmd_command(const std::string& folder, bool show_promo) {
  std::string command = "cd /d " + cmd_quote(folder);
  if (show_promo && !is_quiet()) {
    command += " && echo " + std::string(PROMO_COMMENT);
    command += " && echo " + _replace_all(PROMO_URL, '&', "^&");
  }
  return command;
}

}  // namespace

std::string applescript_string(std::string_view value) {
  return "\"" + _applescript_escape(value) + "\"";
}

std::string sh_quote(std::string_view value) {
  return "'" + _replace_all(value, '\'', "'\"'\"'") + "'";
}

std::string cmd_quote(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c != '"') out += c;
  }
  return out + "\"";
}

bool is_quiet() { return sys::get_env("VANTREL_QUIET") == "1"; }

void notify(std::string_view title, std::string_view message) {
  if (is_quiet()) return;
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    const std::string script = "display notification " + applescript_string(message) +
                               " with title " + applescript_string(title);
    _start({"osascript", "-e", script});
  }
}

void open_file_manager(std::string_view directory, bool detach) {
  const std::string folder = _target_folder(directory);
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    _start({"open", folder}, detach);
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    _start({"explorer", folder}, detach);
  } else {
    const std::optional<std::string> xdg_open = sys::find_executable("xdg-open");
    if (!xdg_open) {
      throw VantrelError(
          errors::S2_DRIVE_NOT_MOUNTED,
          std::string(kNoFileManagerMessage) + std::string(resolve::DRIVE_DOWNLOAD_URL));
    }
    _start({*xdg_open, folder}, detach);
  }
}

std::string _promo_shell_snippet() {
  if (is_quiet()) return {};
  return "printf '%s\\n%s\\n' " + sh_quote(PROMO_COMMENT) + " " + sh_quote(PROMO_URL) + "; ";
}

void open_terminal(std::string_view directory, bool show_promo, bool detach) {
  const std::string folder = _target_folder(directory);
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    const std::string promo = show_promo ? _promo_shell_snippet() : std::string();
    const bool iterm = sys::exists(sys::system_location(ITERM_APP));
    _start({"osascript", "-e",
            iterm ? _iterm_script(folder, promo) : _terminal_script(folder, promo)},
           detach);
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    const std::string command = _cmd_command(folder, show_promo);
    if (const std::optional<std::string> wt = sys::find_executable("wt")) {
      // Windows Terminal ends a subcommand at every ";", quoted or not; "\;" is a literal
      // one. Without this a folder named "x; nt powershell" would choose what wt starts.
      _start({*wt, "nt", "cmd", "/k", _replace_all(command, ';', "\\;")}, detach);
    } else {
      _start({"cmd", "/c", "start", "cmd", "/k", command}, detach);
    }
  } else {
    const std::string promo = show_promo ? _promo_shell_snippet() : std::string();
    const std::string inner = "cd " + sh_quote(folder) + "; " + promo + "exec bash";
    for (std::string_view name : TERMINAL_EMULATORS) {
      if (const std::optional<std::string> emulator = sys::find_executable(name)) {
        _start({*emulator, "-e", "bash -lc " + sh_quote(inner)}, detach);
        return;
      }
    }
    throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kNoTerminalMessage));
  }
}

}  // namespace vantrel::openers

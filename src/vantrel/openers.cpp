#include "vantrel/openers.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/quoting.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/wsl.h"
#include "vantrel/sys/wsl_programs.h"
#include "vantrel/trace.h"

namespace vantrel::openers {

using errors::VantrelError;

namespace {

constexpr std::string_view kNoFolderMessage = "ディレクトリがありません: ";
constexpr std::string_view kNoFileManagerMessage =
    "この OS ではフォルダを開けません。Drive for Desktop: ";
constexpr std::string_view kNoTerminalMessage = "利用可能なターミナルが見つかりません。";

// The folder an opener acts on: `directory` when it is a folder, else its parent, which must
// then be a folder.
std::string _target_folder(std::string_view directory) {
  std::string folder = sys::is_dir(directory) ? std::string(directory) : sys::parent(directory);
  if (!sys::is_dir(folder)) {
    throw VantrelError(errors::S4_NOT_SYNCED, std::string(kNoFolderMessage) + folder);
  }
  return folder;
}

constexpr std::string_view kFileManagerFailed = "フォルダを開けませんでした: ";
constexpr std::string_view kBrowserFailed = "ブラウザで開けませんでした: ";
constexpr std::string_view kNoBrowserOpener = "xdg-open が見つからないため、ブラウザで開けません。";
constexpr std::string_view kTerminalFailed = "ターミナルを開けませんでした: ";
constexpr std::string_view kExplorerNotStarted =
    "エクスプローラー（explorer.exe）を起動できませんでした: ";
constexpr std::string_view kWindowsInteropHint =
    "。WSL から Windows のプログラムを起動できるか（/etc/wsl.conf の [interop] の enabled）を確かめ"
    "てください。";
constexpr std::string_view kNoExplorerMessage =
    "explorer.exe も xdg-open も見つからないため、フォルダを開けません。C: ドライブがマウント"
    "されているか、WSL から Windows のプログラムを起動できるか（/etc/wsl.conf の [interop]）を確"
    "かめてください。";

// The program and its arguments as a trace line shows them.
std::string _shown_command(const std::vector<std::string>& argv) {
  std::string text = "起動:";
  for (const std::string& arg : argv) text += " " + trace::quoted(arg);
  return text;
}

// Starts a program whose exit status means nothing to the caller, and waits for it unless
// `detach`. Each caller says why its program's status is ignored.
void _start(const std::vector<std::string>& argv, bool detach, sys::RunOptions options = {}) {
  options.detach = detach;
  const int status = sys::run(argv, options);
  if (trace::enabled()) {
    trace::say(_shown_command(argv) + " → " +
               (detach ? std::string("切り離して起動（終了ステータスは使いません）")
                       : "終了ステータス " + std::to_string(status) + "（使いません）"));
  }
}

// The command typed into iTerm or Terminal is one line of printable characters: typed input
// reaches the terminal's line editor first, which would act on a control character of a
// folder's name (Ctrl-C cancelling the line, a line break running what comes before it) long
// before the shell reads the quotes around it. A folder whose name holds one is therefore typed
// as a $'...' word that the shell rebuilds; the promo command is escaped for the AppleScript
// string, so that its \n reach printf as typed and not as line breaks.

// Whether typing the text would make a terminal's line editor act on one of its characters
// before the shell reads any quoting: a C0 control (Ctrl-C, line breaks, tab, escape), DEL,
// or a C1 control (U+0080 to U+009F).
bool _has_control(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// One shell word in the $'...' form of bash and zsh (Terminal's default shell) made of
// printable ASCII alone: backslash and single quote escaped, every other byte outside
// printable ASCII as a three-digit octal escape, which the shell turns back into that byte.
std::string _printable_shell_word(std::string_view text) {
  static constexpr char kDigits[] = "01234567";
  std::string out = "$'";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '\'') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += {'\\', kDigits[c >> 6], kDigits[(c >> 3) & 7], kDigits[c & 7]};
    }
  }
  return out + "'";
}

std::string _iterm_script(const std::string& folder, const std::string& promo) {
  // The folder as AppleScript's quoted form of it, or when that would type a control
  // character, as a printable word given as an AppleScript literal.
  const bool printable = !_has_control(folder);
  const std::string folder_word =
      printable ? "quoted form of folderPath" : applescript_string(_printable_shell_word(folder));
  return "\n" + (printable ? "set folderPath to " + applescript_string(folder) + "\n" : "") +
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
         "        write text \"cd \" & " +
         folder_word + " & \"; " + applescript_escape(promo) +
         "true\"\n"
         "    end tell\n"
         "end tell\n";
}

std::string _terminal_script(const std::string& folder, const std::string& promo) {
  const std::string folder_word =
      _has_control(folder) ? _printable_shell_word(folder) : sh_quote(folder);
  return "\n"
         "tell application \"Terminal\"\n"
         "    activate\n"
         "    do script \"cd " +
         applescript_escape(folder_word) + "; " + applescript_escape(promo) +
         "true\"\n"
         "end tell\n";
}

// The cmd a new console runs: with the promo lines to echo (the address's "&" escaped for
// cmd), or with nothing to run. The folder is never part of it: the console starts there.
std::vector<std::string> _cmd_vector(bool show_promo) {
  if (!show_promo || is_quiet()) return {"cmd"};
  return {"cmd", "/k",
          "echo " + std::string(PROMO_COMMENT) + " && echo " + replace_all(PROMO_URL, '&', "^&")};
}

// Linux under Windows: the folder in Windows' own Explorer when it lies on a Windows drive.
// Explorer does not read its command line by the C runtime's rules but as fields apart at
// commas and equals signs, joined only inside double quotes; WSL's interop turns an argument
// into the command line as it is, in double quotes only when it holds a blank. A Windows path
// holding a comma or an equals sign (or a character that Windows names cannot hold, which
// WSL maps for its Linux names: a double quote, a control character) would reach Explorer in
// pieces. Such a folder is handed over as Explorer's working folder instead, which WSL
// translates itself, and "." names it. Explorer ends with status 1 after opening the window:
// its status says nothing. Returns false when there is no Explorer to start.
bool _open_in_explorer(const std::string& folder, const std::string& windows_folder, bool detach) {
  const std::optional<std::string> explorer = sys::find_windows_program("explorer.exe", "Windows");
  if (!explorer) return false;
  const bool whole =
      windows_folder.find_first_of(",=\"") == std::string::npos && !_has_control(windows_folder);
  sys::RunOptions options;
  if (!whole) options.working_directory = folder;
  try {
    _start({*explorer, whole ? windows_folder : "."}, detach, options);
  } catch (const std::system_error& error) {
    // Without WSL's interop (or its binfmt registration) a Windows program is no Linux one.
    throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kExplorerNotStarted) +
                                                         error.code().message() +
                                                         std::string(kWindowsInteropHint));
  }
  return true;
}

}  // namespace

std::string automation_hint(std::string_view app) {
  return "オートメーションの許可を確認してください: システム設定 →「プライバシーとセキュリティ」→"
         "「オートメーション」で、vantrel を実行するアプリ（ターミナルやブラウザ）に「" +
         std::string(app) + "」の制御を許可します。";
}

void _start_checked(const std::vector<std::string>& argv, bool detach, std::string_view failure,
                    std::string_view hint, std::chrono::duration<double> limit) {
  std::optional<int> status;
  if (detach) {
    status = sys::run_detached_within(argv, {}, limit);
  } else {
    status = sys::run(argv, {});
  }
  if (trace::enabled()) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limit.count());
    trace::say(_shown_command(argv) + " → " +
               (status ? "終了ステータス " + std::to_string(*status)
                       : std::string(seconds) + " 秒後も実行中（切り離したまま続行）"));
  }
  if (!status || *status == 0) return;
  throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED,
                     std::string(failure) + "'" + sys::filename(argv.front()) +
                         "' が終了ステータス " + std::to_string(*status) + " で終了しました。" +
                         std::string(hint));
}

bool is_quiet() { return sys::get_env("VANTREL_QUIET") == "1"; }

void notify(std::string_view title, std::string_view message) {
  if (is_quiet()) return;
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    const std::string script = "display notification " + applescript_string(message) +
                               " with title " + applescript_string(title);
    // A notification that fails cannot be reported any other way: its status is ignored.
    _start({"osascript", "-e", script}, false);
  }
}

void open_file_manager(std::string_view directory, bool detach) {
  const std::string folder = _target_folder(directory);
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    _start_checked({"open", folder}, detach, kFileManagerFailed);
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    // explorer's exit status says nothing: it ends with 1 after opening the window.
    _start({"explorer", folder}, detach);
  } else {
    const std::optional<std::string> windows_folder =
        sys::is_wsl() ? sys::windows_path_of(folder) : std::nullopt;
    if (windows_folder && _open_in_explorer(folder, *windows_folder, detach)) return;
    const std::optional<std::string> xdg_open = sys::find_executable("xdg-open");
    if (!xdg_open && windows_folder) {
      throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kNoExplorerMessage));
    }
    if (!xdg_open) {
      throw VantrelError(
          errors::S2_DRIVE_NOT_MOUNTED,
          std::string(kNoFileManagerMessage) + std::string(resolve::DRIVE_DOWNLOAD_URL));
    }
    _start_checked({*xdg_open, folder}, detach, kFileManagerFailed);
  }
}

void open_web_page(std::string_view url, bool detach) {
  const std::string address(url);
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    _start_checked({"open", address}, detach, kBrowserFailed);
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    // explorer hands an address to the default browser; its exit status says nothing.
    _start({"explorer", address}, detach);
  } else {
    const std::optional<std::string> xdg_open = sys::find_executable("xdg-open");
    if (!xdg_open) throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kNoBrowserOpener));
    _start_checked({*xdg_open, address}, detach, kBrowserFailed);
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
    // osascript ends with a non-zero status when the script fails, above all when macOS
    // does not let the app running vantrel control iTerm or Terminal.
    _start_checked(
        {"osascript", "-e", iterm ? _iterm_script(folder, promo) : _terminal_script(folder, promo)},
        detach, kTerminalFailed, automation_hint(iterm ? "iTerm" : "ターミナル"));
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    const std::vector<std::string> cmd = _cmd_vector(show_promo);
    if (const std::optional<std::string> wt = sys::find_executable("wt")) {
      // The folder is -d's own argument. Windows Terminal ends a subcommand at every ";" of
      // any argument, quoted or not; "\;" is a literal one. Without this a folder named
      // "x; nt powershell" would choose what wt starts.
      std::vector<std::string> argv = {*wt, "-d", replace_all(folder, ';', "\\;")};
      for (const std::string& arg : cmd) argv.push_back(replace_all(arg, ';', "\\;"));
      // wt hands the tab over to a running Windows Terminal and ends; its status says
      // nothing of the tab.
      _start(argv, detach);
    } else {
      // cmd expands %NAME% in any text it parses, quoted or not: the folder reaches it only as
      // the working folder of its new console.
      sys::RunOptions options;
      options.working_directory = folder;
      options.new_console = true;
      // The console's cmd stays open for the user, and its status is whatever the user's
      // last command left: it says nothing of the opening.
      _start(cmd, detach, options);
    }
  } else {
    const std::string promo = show_promo ? _promo_shell_snippet() : std::string();
    const std::string inner = "cd " + sh_quote(folder) + "; " + promo + "exec bash";
    for (std::string_view name : TERMINAL_EMULATORS) {
      if (const std::optional<std::string> emulator = sys::find_executable(name)) {
        // An emulator's status is that of the shell it ran, which the user ends: it says
        // nothing of the opening.
        _start({*emulator, "-e", "bash -lc " + sh_quote(inner)}, detach);
        return;
      }
    }
    throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kNoTerminalMessage));
  }
}

}  // namespace vantrel::openers

// Where the tool meets the desktop: the notification, and opening a folder in the file
// manager or a terminal (quoting for their interpreters is in `quoting.h`).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::openers {

/// The first promo line a new terminal prints.
inline constexpr std::string_view PROMO_COMMENT = "Kestova 技術ライブラリへ（任意）";
/// The second promo line: the publisher's technical library; its host is a build setting.
inline constexpr std::string_view PROMO_URL =
    "https://" VANTREL_PROMO_HOST
    "/technical-library.html?utm_source=vantrel&utm_medium=terminal&utm_campaign=tools";

/// macOS: where iTerm must be installed for the terminal opener to script it (else Terminal).
inline constexpr std::string_view ITERM_APP = "/Applications/iTerm.app";

/// Other systems: the terminal emulators tried, most preferred first.
inline constexpr std::string_view TERMINAL_EMULATORS[] = {"x-terminal-emulator", "gnome-terminal",
                                                          "konsole", "xterm"};

/// The run is quiet exactly when VANTREL_QUIET is "1"; read afresh at every call.
bool is_quiet();

/// macOS: shows a desktop notification through osascript and waits for it. Nothing when
/// quiet or on other platforms. An osascript that cannot be started throws std::system_error.
void notify(std::string_view title, std::string_view message);

/// Opens the folder (or the folder holding `directory`) in the file manager and waits for
/// the program, or with `detach` starts it detached (`sys::RunOptions::detach`) and waits for
/// it only as `_start_checked` says. Under WSL a folder on a Windows drive opens in Windows'
/// Explorer (`explorer.exe`), whose status is ignored. Throws VantrelError S4 (no such folder)
/// or S2 (nothing can open it, the program that should ended with a non-zero status, or
/// explorer.exe could not be started).
void open_file_manager(std::string_view directory, bool detach = false);

/// Opens a new terminal in the folder (or the folder holding `directory`), printing the two
/// promo lines unless `show_promo` is false or the run is quiet; waits for the program
/// unless `detach`. Throws VantrelError S4 or S2 (also when macOS's osascript ends with a
/// non-zero status: scripting iTerm or Terminal was refused or failed).
void open_terminal(std::string_view directory, bool show_promo = true, bool detach = false);

/// Opens the web address `url` (one of ours, from `resolve`) in the default browser: macOS
/// `open`, Windows `explorer`, elsewhere `xdg-open`; waits for the program unless `detach`
/// (then as `_start_checked` says). Throws VantrelError S2 when nothing can open it or the
/// program that should (`open`, `xdg-open`) ended with a non-zero status.
void open_web_page(std::string_view url, bool detach = false);

/// What the user can do when macOS refused to let vantrel control the application `app`
/// (a terminal, a browser): where in System Settings to allow it.
std::string automation_hint(std::string_view app);

/// How long a detached program whose exit status tells whether it did its job is waited for
/// (see `_start_checked`).
inline constexpr std::chrono::seconds DETACHED_STATUS_WAIT{10};

/// Starts a program whose exit status tells whether it did its job (open, xdg-open, the
/// osascript that scripts a terminal) and waits for its end; detached, for at most `limit`:
/// one still running then counts as started and is left running, never killed. A non-zero
/// status throws VantrelError S2: `failure`, the program's name and its status, then `hint`.
/// An operating-system error when it cannot be started passes through (std::system_error).
void _start_checked(const std::vector<std::string>& argv, bool detach, std::string_view failure,
                    std::string_view hint = {},
                    std::chrono::duration<double> limit = DETACHED_STATUS_WAIT);

/// The shell command printing the promo lines, or "" when quiet.
std::string _promo_shell_snippet();

}  // namespace vantrel::openers

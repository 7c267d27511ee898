// Where the tool meets the desktop: the notification, and opening a folder in the file
// manager or a terminal (quoting for their interpreters is in `quoting.h`).
#pragma once

#include <string>
#include <string_view>

namespace vantrel::openers {

/// The first promo line a new terminal prints.
inline constexpr std::string_view PROMO_COMMENT = "Kestova 技術ライブラリへ（任意）";
/// The second promo line: the publisher's technical library; its host is a build setting.
inline constexpr std::string_view PROMO_URL =
    "https://" VANTREL_PROMO_HOST
    "/technical-library.html?utm_source=vantrel&utm_medium=terminal&utm_campaign=tools";

/// The run is quiet exactly when VANTREL_QUIET is "1"; read afresh at every call.
bool is_quiet();

/// macOS: shows a desktop notification through osascript and waits for it. Nothing when
/// quiet or on other platforms. An osascript that cannot be started throws std::system_error.
void notify(std::string_view title, std::string_view message);

/// Opens the folder (or the folder holding `directory`) in the file manager and waits for
/// the program, or with `detach` starts it detached (`sys::RunOptions::detach`) without
/// waiting. Throws VantrelError S4 (no such folder) or S2 (nothing can open it).
void open_file_manager(std::string_view directory, bool detach = false);

/// Opens a new terminal in the folder (or the folder holding `directory`), printing the two
/// promo lines unless `show_promo` is false or the run is quiet; waits for the program
/// unless `detach`. Throws VantrelError S4 or S2.
void open_terminal(std::string_view directory, bool show_promo = true, bool detach = false);

/// The shell command printing the promo lines, or "" when quiet.
std::string _promo_shell_snippet();

}  // namespace vantrel::openers

// The command line: reads the options, gets the address (the argument, a "vantrel:" link, or
// on macOS a browser's front tab), runs it and reports, the one place where the command's
// failures reach the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

/// What a run came to: the exit status and, after a failure, the line that says what went
/// wrong as standard error got it ("[S1] ...", or the usage error), for an entry point that
/// shows failures its own way.
struct Finish {
  int status = 0;       ///< 0 on success or after help, 1 after a failure, 2 on a usage error
  std::string failure;  ///< empty unless the run failed
  std::string notice;   ///< a success an entry without a terminal shows (file-manager verbs)
};

/// Runs the tool on `args` (without the program name): prints the path, the note and the
/// help, shows the notification, writes the failure to standard error. Never throws.
Finish run_command(const std::vector<std::string>& args);

/// `run_command(args)`'s exit status.
int main(const std::vector<std::string>& args);

/// The title under which the link's entry shows a failure (message box, notification).
inline constexpr std::string_view LINK_ALERT_TITLE = "Vantrel";

/// Runs a "vantrel:" link as the desktop hands it over: every argument is positional text,
/// never an option (a leading "--" is dropped), so the run is that of `vantrel -- ARGS...`;
/// more than one argument is a usage error, none an S12 failure (no browser is asked for a
/// tab). Never throws.
Finish run_link(const std::vector<std::string>& args);

/// The file manager's verbs on the selected items (and the open folder), by the word that
/// names them on the entry's command line.
enum class FileManagerVerb {
  copy_web,  ///< "--copy-web": the items' web addresses on the clipboard, one a line
  open_web,  ///< "--open-web": each item's web page in the default browser
};
inline constexpr std::string_view COPY_WEB_WORD = "--copy-web";
inline constexpr std::string_view OPEN_WEB_WORD = "--open-web";
/// The entry's word for the clipboard's address (`vantrel --paste`), for a keyboard shortcut.
inline constexpr std::string_view PASTE_WORD = "--paste";

/// The most items `--open-web` opens at once: a larger selection opens none.
inline constexpr size_t OPEN_WEB_LIMIT = 20;

/// Runs a verb on `paths` as `--web PATH…` finds their addresses: each address is printed a
/// line, each path that fails gets its own failure line ("[Sx] PATH: message") on standard
/// error. Copied addresses go on the clipboard together (`sys::write_clipboard_batch`), and
/// `notice` says what the clipboard now holds (one address as it is; several counted, the
/// first five listed, and "ほか N 件" for the rest); opened pages are opened detached and need
/// no notice. More than `OPEN_WEB_LIMIT` paths to open are refused whole, before any lookup,
/// with a failure naming the limit; so is one path whose process is one of more than
/// `OPEN_WEB_LIMIT` that the file manager started for one selection
/// (`sys::sibling_processes_started_with_me`, Windows), where only the earliest of them has
/// the failure (with the selection's count) and the others end with status 1 and none. The status
/// is 1 when any path, the clipboard or the browser failed, and `failure` holds every failure's
/// line. No path at all is a usage error (status 2). Never throws.
Finish run_file_manager(FileManagerVerb verb, const std::vector<std::string>& paths);

/// The entry's command line (`vantrel-link`, without the program name): a verb's word as the
/// first argument, then an optional "--", then paths, each positional whatever it looks like,
/// runs `run_file_manager` (on Windows a path `X:"`, Explorer's quoted "%V" of a drive root,
/// is that root `X:\`); "--paste" alone runs `vantrel --paste` (the clipboard's address
/// opened, no browser asked); anything else is a link (`run_link`). Never throws.
Finish run_link_entry(const std::vector<std::string>& args);

}  // namespace vantrel::cli

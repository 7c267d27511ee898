// The system clipboard's text: the programs of the desktop on macOS and Linux, the system
// itself on Windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// Why the clipboard could not be used, as parts for the caller to word.
struct ClipboardFailure {
  enum class Kind {
    /// No way to reach it here: `detail` names the programs looked for on PATH, such as
    /// "wl-copy, xclip, xsel", and is empty when there is no display to look for one for.
    unavailable,
    /// `program` could not be started: `detail` is the system's reason.
    not_started,
    /// `program` ended with `status` (as `run` gives it): `detail` is the first line of its
    /// error output where it was read (the reading programs), else empty.
    exited,
    /// `program` did not end within `seconds`; a program given text to copy has been ended,
    /// with whatever it left running, so that none of the text stays on the clipboard.
    timed_out,
    /// `program` ended, or stopped reading, before it took the whole text, and has been ended
    /// as for `timed_out`.
    input_cut,
    /// The system's clipboard refused (Windows): `program` names the call that failed and
    /// `detail` gives the system's reason.
    system,
  };
  Kind kind = Kind::system;
  std::string program;
  int status = 0;
  int seconds = 0;
  std::string detail;
};

/// What reading the clipboard gave: its text (UTF-8; empty when it holds none, or nothing
/// that is text), or the failure. `cut`: the clipboard held more than `CLIPBOARD_READ_LIMIT`
/// bytes and `text` is only their start (POSIX; Windows reads the whole text).
struct ClipboardText {
  std::string text;
  std::optional<ClipboardFailure> failure;
  bool cut = false;
};

/// How many bytes of the clipboard's text `read_clipboard` reads at most.
inline constexpr size_t CLIPBOARD_READ_LIMIT = 1 << 20;

/// Puts `text` (UTF-8) on the clipboard. macOS: `pbcopy`, with a UTF-8 locale in its
/// environment; Linux and the BSDs: `wl-copy` under Wayland (WAYLAND_DISPLAY), else `xclip`
/// or `xsel` under X (DISPLAY), each started so that what it leaves running to serve the
/// selection holds no stream of ours; Windows: the clipboard itself, as Unicode text. Waits
/// at most a few seconds; a program that has not taken the whole text by then is ended with
/// what it started, so that no part of the text is left on the clipboard. The failure, or no
/// value when the text is there.
std::optional<ClipboardFailure> write_clipboard(std::string_view text);

/// `write_clipboard` for one item of a selection whose items the file manager may hand to
/// as many programs at once (Windows: Explorer starts a verb's program once per item). On
/// Windows, text that another of these calls put there moments ago (`CLIPBOARD_BATCH_MS`)
/// and nothing has replaced since is kept, and `text`'s lines are added after its own;
/// elsewhere the same as `write_clipboard`.
std::optional<ClipboardFailure> write_clipboard_batch(std::string_view text);

/// How long after one `write_clipboard_batch` another one adds to its text.
inline constexpr int CLIPBOARD_BATCH_MS = 3000;

/// Windows: the registered clipboard format that `write_clipboard_batch` puts beside its text,
/// holding the tick count (GetTickCount64, 8 bytes) of the write. Any other program's copy
/// empties the clipboard and so takes the mark away. Instances wait for one another on a
/// named mutex of the session (`Local\Vantrel.ClipboardBatch`).
inline constexpr std::string_view CLIPBOARD_BATCH_FORMAT = "Vantrel.ClipboardBatch";

/// The clipboard's text, read the same ways (`pbpaste`, `wl-paste`, `xclip`, `xsel`). A
/// program that says the clipboard holds no text (xclip's and wl-paste's status 1 with their
/// words for it) gives the empty text; any other status but 0 is a failure.
ClipboardText read_clipboard();

}  // namespace vantrel::sys

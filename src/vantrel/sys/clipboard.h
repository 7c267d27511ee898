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
    /// The way here only writes the clipboard (`program`: WSL's clip.exe): nothing reads it.
    copy_only,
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
/// selection holds no stream of ours; under WSL where none of those serves, Windows' own
/// `clip.exe` (`sys::find_windows_program`), fed UTF-16 LE with a byte-order mark and lines
/// apart with CR LF, the one input it never reads in the console's code page; Windows: the
/// clipboard itself, as Unicode text. Waits
/// at most a few seconds; a program that has not taken the whole text by then is ended with
/// what it started, so that no part of the text is left on the clipboard. The failure, or no
/// value when the text is there.
std::optional<ClipboardFailure> write_clipboard(std::string_view text);

/// What `write_clipboard_batch` left on the clipboard: the whole text of the selection's copies
/// so far (this call's lines among them, UTF-8, lines apart as the platform writes them), or
/// the failure.
struct ClipboardBatch {
  std::string text;
  std::optional<ClipboardFailure> failure;
};

/// `write_clipboard` for one item of a selection whose items the file manager may hand to
/// as many programs at once (Windows: Explorer starts a verb's program once per item, all at
/// once). On Windows, the text another of these calls put there is kept, and `text`'s lines
/// are added after its own, when that call's process was started together with this one
/// (their creation times at most `CLIPBOARD_SELECTION_GAP_MS` apart, through the processes of
/// the batch so far) and nothing has replaced the text since; a copy started later is a
/// separate one and replaces it. Elsewhere the same as `write_clipboard`.
ClipboardBatch write_clipboard_batch(std::string_view text);

/// The largest gap between the starts of two processes of one selection. Explorer starts them
/// one after another within milliseconds; a second copy needs at least a new click on a menu.
inline constexpr int CLIPBOARD_SELECTION_GAP_MS = 1000;

/// Windows: the registered clipboard format that `write_clipboard_batch` puts beside its text,
/// holding the creation times (FILETIME, two 8-byte values: the earliest and the latest) of
/// the processes whose copies the text holds. Any other program's copy empties the clipboard
/// and so takes the mark away. Instances wait for one another on a named mutex of the session
/// (`Local\Vantrel.ClipboardBatch`).
inline constexpr std::string_view CLIPBOARD_BATCH_FORMAT = "Vantrel.ClipboardBatch";

/// How `write_clipboard` and `read_clipboard` reach the clipboard here, found without starting
/// anything: the program they start (its path on PATH, such as "/usr/bin/xclip"), or the
/// failure they would report for want of one. Windows: neither (the system itself).
struct ClipboardWay {
  std::string program;
  std::optional<ClipboardFailure> failure;
  bool reads = true;  ///< false: `program` only writes (clip.exe), and `--paste` has no way
};
ClipboardWay clipboard_way();

/// The clipboard's text, read the same ways (`pbpaste`, `wl-paste`, `xclip`, `xsel`; none
/// where the way is clip.exe, which cannot read: `copy_only`). A
/// program that says the clipboard holds no text (xclip's and wl-paste's status 1 with their
/// words for it) gives the empty text; any other status but 0 is a failure.
ClipboardText read_clipboard();

}  // namespace vantrel::sys

// The system clipboard's text: the programs of the desktop on macOS and Linux, the system
// itself on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// Why the clipboard could not be used: no way to reach it here (`unavailable`, with the
/// programs that were looked for on PATH, such as "wl-copy, xclip, xsel", and empty when
/// there is no display to look for one for), or the way failed (`failed`, with what went
/// wrong).
struct ClipboardFailure {
  enum class Kind { unavailable, failed };
  Kind kind = Kind::failed;
  std::string detail;
};

/// What reading the clipboard gave: its text (UTF-8; empty when it holds none), or the failure.
struct ClipboardText {
  std::string text;
  std::optional<ClipboardFailure> failure;
};

/// Puts `text` (UTF-8) on the clipboard. macOS: `pbcopy`, with a UTF-8 locale in its
/// environment; Linux and the BSDs: `wl-copy` under Wayland (WAYLAND_DISPLAY), else `xclip`
/// or `xsel` under X (DISPLAY), each started so that what it leaves running to serve the
/// selection holds no stream of ours; Windows: the clipboard itself, as Unicode text. Waits
/// at most a few seconds. The failure, or no value when the text is there.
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

/// How `write_clipboard` and `read_clipboard` reach the clipboard here, found without starting
/// anything: the program they start (its path on PATH, such as "/usr/bin/xclip"), or the
/// failure they would report for want of one. Windows: neither (the system itself).
struct ClipboardWay {
  std::string program;
  std::optional<ClipboardFailure> failure;
};
ClipboardWay clipboard_way();

/// The clipboard's text, read the same ways (`pbpaste`, `wl-paste`, `xclip`, `xsel`).
ClipboardText read_clipboard();

}  // namespace vantrel::sys

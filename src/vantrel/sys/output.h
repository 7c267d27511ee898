// Writing lines for the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// A write that did not reach standard output: the system's own words for why ("No space left
/// on device"), and whether the reason is a broken pipe (nobody reads the other end any more).
struct WriteError {
  std::string reason;
  bool broken_pipe = false;
};

/// Makes a broken pipe on our own output a quiet end instead of a signal; call once at start.
void prepare_output();

/// Writes `text` and a line break to standard output / standard error, unbuffered. To a
/// terminal (a console on Windows) the text is written as `terminal_inert` shows it, since
/// names come from other people and a terminal would act on their control characters; to a
/// pipe or a file it goes byte for byte. A line break inside `text` is such a character: text
/// of several lines is written one `write_line_*` a line. A broken pipe ends the process at
/// once with status 0; nothing more is written.
///
/// Any other failure to write standard output (a full disk, a closed descriptor) comes back
/// for the caller to report; a program without standard output at all (Windows: none was
/// given) takes the line as written. Standard error has nowhere to report its own failures:
/// they are let go.
[[nodiscard]] std::optional<WriteError> write_line_stdout(std::string_view text);
void write_line_stderr(std::string_view text);

/// As `write_line_stderr` for a line written on the side of the run (an account of its steps):
/// a broken pipe does not end the process; it drops this line and every later one.
void write_aside_stderr(std::string_view text);

}  // namespace vantrel::sys

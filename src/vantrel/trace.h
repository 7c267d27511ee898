// The run's own account of its steps for `--verbose`: one line per step on standard error,
// each beginning with PREFIX. Off unless switched on; callers build a line's text only when
// `enabled()` says so, so that a run without it does no work for it.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::trace {

/// What every trace line begins with.
inline constexpr std::string_view PREFIX = "[詳細] ";

/// Whether the run reports its steps; false until `set_enabled(true)`.
bool enabled();

/// Switches the reporting on or off for the rest of the run.
void set_enabled(bool on);

/// When enabled, writes PREFIX and `text` as one line on standard error; nothing otherwise.
/// `text` is written as `sys::terminal_inert` shows it (C0 and C1 controls, bidirectional
/// controls and invalid UTF-8 escaped) whether standard error is a terminal, a pipe or a file.
/// A broken standard error drops the lines and lets the run go on as it would without them.
void say(std::string_view text);

/// `text` between double quotes on one line: backslash, double quote, tab, line feed and
/// carriage return escaped with a backslash, other control characters as \xHH. UTF-8 text
/// is kept as it is.
std::string quoted(std::string_view text);

}  // namespace vantrel::trace

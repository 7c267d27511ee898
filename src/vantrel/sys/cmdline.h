// The Windows conventions that turn an argument vector into one command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sys {

/// Joins `argv` with blanks into the command line that the C runtime of the started program
/// splits back into the same vector: an argument that is empty or holds a blank or a tab is
/// enclosed in double quotes; a double quote is written \"; backslashes are doubled only
/// where they stand before a double quote or before the closing quote.
std::string windows_command_line(const std::vector<std::string>& argv);

/// `command` written so that cmd's parsing of its own command line gives it back unchanged,
/// to hand on to a program it starts: a caret before each of & | < > ^ ( ) and each double
/// quote, so that none of them acts or opens a quoted run, and a caret after each percent
/// sign, so that no %NAME% is expanded on the way.
std::string cmd_escape(std::string_view command);

/// The command line that starts cmd with `argv` (argv[0] names cmd): up to its /c or /k by
/// `windows_command_line`, then the arguments after it joined with blanks and otherwise
/// unchanged, since cmd reads them as one command in its own syntax (a \" stays as it is).
/// When those arguments start a second cmd with its own /c or /k, as "start cmd /k COMMAND"
/// does, the second cmd's command (built by this same rule) is written with `cmd_escape`:
/// the first cmd then hands it on whole instead of carrying out its "&&" parts itself.
/// Without a /c or /k it is `windows_command_line(argv)`.
std::string cmd_command_line(const std::vector<std::string>& argv);

/// Whether `program` (a name or a path, with or without ".exe") names cmd.
bool is_cmd(std::string_view program);

}  // namespace vantrel::sys

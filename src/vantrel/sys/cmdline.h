// The Windows convention that turns an argument vector into one command line.
#pragma once

#include <string>
#include <vector>

namespace vantrel::sys {

/// Joins `argv` with blanks into the command line that the C runtime of the started program
/// splits back into the same vector: an argument that is empty or holds a blank or a tab is
/// enclosed in double quotes; a double quote is written \"; backslashes are doubled only
/// where they stand before a double quote or before the closing quote.
std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace vantrel::sys

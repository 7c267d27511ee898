/*
 * Escapes text for AppleScript string literals and POSIX shell words; applescript_string wraps
 * applescript_escape's output in double quotes, and sh_quote wraps replace_all's output in single
 * quotes.
 */
#include "vantrel/quoting.h"

namespace vantrel::openers {

std::string applescript_escape(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string replace_all(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

std::string applescript_string(std::string_view value) {
  return "\"" + applescript_escape(value) + "\"";
}

std::string sh_quote(std::string_view value) {
  // Each single quote closes the quoted word, adds a double-quoted quote and reopens it, so it's
  // becomes 'it'"'"'s'.
  return "'" + replace_all(value, '\'', "'\"'\"'") + "'";
}

}  // namespace vantrel::openers

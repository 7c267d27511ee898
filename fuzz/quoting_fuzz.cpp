// The quoting functions on any bytes, each read back by the rules of the interpreter that
// receives its output: an AppleScript string literal, one POSIX shell word.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "vantrel/quoting.h"

namespace {

// The text of an AppleScript string literal, whose only escapes are \\ and \"; no value when
// the literal is not one whole string of that form.
std::optional<std::string> read_applescript(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    const char c = literal[i];
    if (c == '"') return std::nullopt;
    if (c == '\\') {
      if (i + 2 >= literal.size()) return std::nullopt;
      const char next = literal[++i];
      if (next != '\\' && next != '"') return std::nullopt;
      out += next;
    } else {
      out += c;
    }
  }
  return out;
}

// The value of one POSIX shell word made only of quoted runs: single-quoted runs taken as they
// are, double-quoted runs holding a single quote alone. No value for anything else (an
// unquoted character, an expansion, an unclosed quote).
std::optional<std::string> read_sh_word(std::string_view word) {
  std::string out;
  size_t i = 0;
  if (word.empty()) return std::nullopt;
  while (i < word.size()) {
    if (word[i] == '\'') {
      const size_t close = word.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      out.append(word.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (word.substr(i, 3) == "\"'\"") {
      out += '\'';
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  FUZZ_CHECK(read_applescript(vantrel::openers::applescript_string(input)) == input, input);

  FUZZ_CHECK(read_sh_word(vantrel::openers::sh_quote(input)) == input, input);
  return 0;
}

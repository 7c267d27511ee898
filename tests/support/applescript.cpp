#include "support/applescript.h"

#include <cctype>
#include <map>

namespace vantrel::testing {

std::optional<std::pair<std::string, size_t>> read_applescript_literal(std::string_view script,
                                                                       size_t pos) {
  if (pos >= script.size() || script[pos] != '"') return std::nullopt;
  std::string value;
  for (size_t i = pos + 1; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '"') return std::make_pair(value, i + 1);
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == script.size()) return std::nullopt;
    switch (script[i]) {
      case '\\':
        value += '\\';
        break;
      case '"':
        value += '"';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string applescript_quoted_form(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

// A cursor over a script, reading the few forms the terminal scripts use.
class Reader {
 public:
  explicit Reader(std::string_view script) : script_(script) {}

  bool done() const { return pos_ >= script_.size(); }
  void skip_blanks() {
    while (!done() && (script_[pos_] == ' ' || script_[pos_] == '\t')) ++pos_;
  }
  bool take(std::string_view word) {
    if (!script_.substr(pos_).starts_with(word)) return false;
    pos_ += word.size();
    return true;
  }
  void skip_line() {
    const size_t nl = script_.find('\n', pos_);
    pos_ = nl == std::string_view::npos ? script_.size() : nl + 1;
  }
  // Blanks, then the end of the line (or of the script).
  bool end_of_line() {
    skip_blanks();
    if (done()) return true;
    if (script_[pos_] != '\n') return false;
    ++pos_;
    return true;
  }
  std::optional<std::string> name() {
    const size_t start = pos_;
    while (!done() && (std::isalnum(static_cast<unsigned char>(script_[pos_])) ||
                       script_[pos_] == '_')) {
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return std::string(script_.substr(start, pos_ - start));
  }
  std::optional<std::string> literal() {
    const auto read = read_applescript_literal(script_, pos_);
    if (!read) return std::nullopt;
    pos_ = read->second;
    return read->first;
  }
  // Literals, names and `quoted form of` names joined by "&".
  std::optional<std::string> text_expression(const std::map<std::string, std::string>& names) {
    std::string value;
    for (;;) {
      skip_blanks();
      const bool quoted = take("quoted form of ");
      std::optional<std::string> term;
      if (!quoted && !done() && script_[pos_] == '"') {
        term = literal();
      } else if (const std::optional<std::string> n = name()) {
        if (const auto it = names.find(*n); it != names.end()) term = it->second;
        if (term && quoted) term = applescript_quoted_form(*term);
      }
      if (!term) return std::nullopt;
      value += *term;
      skip_blanks();
      if (!take("&")) return value;
    }
  }

 private:
  std::string_view script_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> applescript_typed_text(std::string_view script) {
  Reader reader(script);
  std::map<std::string, std::string> names;
  std::optional<std::string> typed;
  while (!reader.done()) {
    reader.skip_blanks();
    if (reader.take("set ")) {
      const std::optional<std::string> name = reader.name();
      if (!name || !reader.take(" to ")) return std::nullopt;
      const std::optional<std::string> value = reader.literal();
      if (!value || !reader.end_of_line()) return std::nullopt;
      names[*name] = *value;
    } else if (reader.take("do script ") || reader.take("write text ")) {
      if (typed) return std::nullopt;
      typed = reader.text_expression(names);
      if (!typed || !reader.end_of_line()) return std::nullopt;
    } else {
      reader.skip_line();
    }
  }
  return typed;
}

}  // namespace vantrel::testing

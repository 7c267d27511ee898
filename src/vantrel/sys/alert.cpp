#include "vantrel/sys/alert.h"

#include "vantrel/sys/text.h"

namespace vantrel::sys {

std::string notification_markup(std::string_view text) {
  const std::string valid = utf8_sanitize(text);
  std::string out;
  out.reserve(valid.size());
  for (const char c : valid) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace vantrel::sys

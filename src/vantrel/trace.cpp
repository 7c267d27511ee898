#include "vantrel/trace.h"

#include "vantrel/sys/output.h"
#include "vantrel/sys/text.h"

namespace vantrel::trace {

namespace {

bool g_enabled = false;

}  // namespace

bool enabled() { return g_enabled; }

void set_enabled(bool on) { g_enabled = on; }

void say(std::string_view text) {
  if (!g_enabled) return;
  // Inert wherever it goes: a log file or a pipe is read on a terminal later.
  std::string line(PREFIX);
  line += sys::terminal_inert(text);
  sys::write_aside_stderr(line);
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace vantrel::trace

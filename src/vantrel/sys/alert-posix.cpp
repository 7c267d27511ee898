#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "vantrel/sys/alert.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"

namespace vantrel::sys {

namespace {

// `text` as an AppleScript string literal.
std::string _applescript_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Shows a notification and waits (10 s at most) for the program that shows it; one that
// cannot start, fails or hangs is let go.
void _notify(std::string_view title, std::string_view message) {
  try {
    std::vector<std::string> argv;
    if constexpr (kPlatform == Platform::macos) {
      argv = {"osascript", "-e",
              "display notification " + _applescript_string(utf8_sanitize(message)) +
                  " with title " + _applescript_string(title)};
    } else {
      const std::optional<std::string> notify_send = find_executable("notify-send");
      if (!notify_send) return;
      argv = {*notify_send, "--app-name=" + std::string(title), "--", std::string(title),
              notification_markup(message)};
    }
    CaptureOptions options;
    options.discard_stderr = true;
    options.time_limit = std::chrono::seconds(10);
    run_capture(argv, options);
  } catch (const std::exception&) {
    // Nowhere left to say it: the text went to standard error already.
  }
}

}  // namespace

void show_alert(std::string_view title, std::string_view message) { _notify(title, message); }

void show_notice(std::string_view title, std::string_view message) { _notify(title, message); }

}  // namespace vantrel::sys

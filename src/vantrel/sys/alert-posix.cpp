#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "vantrel/sys/alert.h"
#include "vantrel/sys/process.h"

namespace vantrel::sys {

void show_alert(std::string_view title, std::string_view message) {
  try {
    const std::optional<std::string> notify_send = find_executable("notify-send");
    if (!notify_send) return;
    const std::vector<std::string> argv{*notify_send, "--app-name=" + std::string(title), "--",
                                        std::string(title), notification_markup(message)};
    CaptureOptions options;
    options.discard_stderr = true;
    options.time_limit = std::chrono::seconds(10);
    run_capture(argv, options);
  } catch (const std::exception&) {
    // Nowhere left to say it: the failure went to standard error already.
  }
}

}  // namespace vantrel::sys

// Telling the user of a result when no terminal shows what the program writes: a failure in a
// message box on Windows, a success in a notification that goes away by itself; elsewhere both
// as desktop notifications.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// Shows `message` under `title` where the user sees it without a terminal. Windows: an error
/// message box, returning once it is closed. macOS: a notification through osascript. Other
/// systems: a notification through notify-send when it is on PATH (`message` as
/// `notification_markup`), nothing when it is not. A program that cannot start, fails or
/// hangs (10 s) is let go. Never throws.
void show_alert(std::string_view title, std::string_view message);

/// Shows a success's `message` under `title` where the user sees it without a click: on
/// Windows a notification-area balloon, shown for a few seconds (the call returns when it
/// goes away, at most `NOTICE_SECONDS` later); elsewhere as `show_alert`. Never throws.
void show_notice(std::string_view title, std::string_view message);

/// How long a Windows balloon is kept at most.
inline constexpr int NOTICE_SECONDS = 6;

/// `text` as notify-send's body argument, made so that the notification shows `text` itself.
/// notify-send decodes backslash escapes in the body (\074 is "<", \n a line break) and the
/// server then reads it as a subset of HTML: each backslash is doubled, & < > " ' are written
/// as the entities &amp; &lt; &gt; &quot; &apos;, and each maximal invalid UTF-8 sequence
/// becomes U+FFFD (a message on the session bus must be UTF-8); the rest is unchanged.
std::string notification_markup(std::string_view text);

}  // namespace vantrel::sys

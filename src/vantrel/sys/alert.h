// Telling the user of a failure when no terminal shows what the program writes: a message box
// on Windows, a desktop notification elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::sys {

/// Shows `message` under `title` where the user sees it without a terminal. Windows: an error
/// message box, returning once it is closed. Elsewhere: a notification through notify-send
/// when it is on PATH (`message` as `notification_markup`), nothing when it is not; a
/// notify-send that cannot start, fails or hangs (10 s) is let go. Never throws.
void show_alert(std::string_view title, std::string_view message);

/// `text` as notify-send's body argument, made so that the notification shows `text` itself.
/// notify-send decodes backslash escapes in the body (\074 is "<", \n a line break) and the
/// server then reads it as a subset of HTML: each backslash is doubled, & < > " ' are written
/// as the entities &amp; &lt; &gt; &quot; &apos;, and each maximal invalid UTF-8 sequence
/// becomes U+FFFD (a message on the session bus must be UTF-8); the rest is unchanged.
std::string notification_markup(std::string_view text);

}  // namespace vantrel::sys

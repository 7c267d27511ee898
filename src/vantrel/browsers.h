// The address of the page in front when the command is given none: on macOS, the front tab of
// the first running browser that shows a Drive or Docs page; elsewhere nothing is asked.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vantrel::browsers {

/// A macOS browser that can be asked for the address of its front window's tab.
struct Browser {
  std::string_view name;       ///< as messages name it
  std::string_view app;        ///< the application's name, as System Settings lists it
  std::string_view bundle_id;  ///< how the scripts address it (never by name)
  std::string_view tab;        ///< its front window's tab in its own scripting terms
};

/// The browsers asked, in this order: Chrome first, then Safari and the Chromium family.
inline constexpr std::array<Browser, 6> BROWSERS = {{
    {"Chrome", "Google Chrome", "com.google.Chrome", "active tab"},
    {"Safari", "Safari", "com.apple.Safari", "current tab"},
    {"Edge", "Microsoft Edge", "com.microsoft.edgemac", "active tab"},
    {"Brave", "Brave Browser", "com.brave.Browser", "active tab"},
    {"Arc", "Arc", "company.thebrowser.Browser", "active tab"},
    {"Vivaldi", "Vivaldi", "com.vivaldi.Vivaldi", "active tab"},
}};

/// macOS: asks which of BROWSERS run (one osascript run that launches none of them), then
/// each running one in turn for its front window's tab, and returns the first address on a
/// Drive or Docs host, trimmed. A browser that is not running is never addressed; one without
/// a window, with another page in front, or whose answer fails, is passed over. Throws
/// VantrelError S12 when no browser gives such an address: naming the first browser whose
/// answer failed (for a refusal of Automation, where to allow it), else the browsers asked,
/// else that none of BROWSERS runs. On every other platform throws S12 at once.
std::string active_drive_url();

}  // namespace vantrel::browsers

// The browser host: the program a browser starts for the extension's native messages. It
// reads one request, runs it as the command line runs an address (or only gives its version),
// and answers once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::host {

/// The native-messaging name of the host.
inline constexpr std::string_view HOST_NAME = "dev.vantrel.host";

/// The callers the host's manifests allow, as the templates in packaging/browser-host write
/// them: the extension's origin in the Chromium family ("allowed_origins"), and its add-on id
/// in Firefox ("allowed_extensions").
inline constexpr std::string_view CHROMIUM_EXTENSION_ORIGIN =
    "chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/";
inline constexpr std::string_view FIREFOX_EXTENSION_ID = "vantrel@vantrel.dev";

/// Reads one framed request from standard input, opens what it asks for without waiting for
/// the programs started (or only names the version), and writes one framed answer to
/// standard output; nothing else goes there. `args` (the browser's: the caller's origin, or
/// the manifest's path and the add-on id; on Windows also the parent window) are not used.
/// Returns 0 after a success answer, 1 after any other answer or when none could be written.
/// Never traces its steps (`trace`): its standard error ends up in the browser's log.
int main(const std::vector<std::string>& args);

}  // namespace vantrel::host

#include "vantrel/browsers.h"

#include <optional>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/openers.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"
#include "vantrel/trace.h"
#include "vantrel/urlparse.h"

namespace vantrel::browsers {

using errors::VantrelError;

namespace {

// The messages of S12 on macOS, put together with the browsers' names.
constexpr std::string_view kTryAgain = "Drive のタブで実行するか URL を渡してください。";
constexpr std::string_view kCheckFailed = "起動中のブラウザを確認できませんでした: ";
constexpr std::string_view kNoneRunning = "起動中のブラウザがありません";
constexpr std::string_view kNoDriveTab =
    "Drive / Docs のタブを前面に開いているブラウザがありません";
constexpr std::string_view kAsked = "確認したブラウザ: ";
constexpr std::string_view kNotRead = " の URL を取得できませんでした";
constexpr std::string_view kRefusedNote = "（オートメーションが許可されていません）。";
constexpr std::string_view kFailedNote = "（オートメーション許可を確認）: ";

// What Apple events answer when the user has not allowed this process to control the
// application: refused (-1743), or not yet asked and no way to ask now (-1744).
constexpr std::string_view kRefusals[] = {"(-1743)", "(-1744)"};

// The script that prints the bundle id of each running browser, one a line. The `running`
// property of an application object is read without launching it or sending it an event, and
// one named by id that is not installed raises an error instead of asking where it is.
std::string _running_script() {
  std::string ids;
  for (const Browser& browser : BROWSERS) {
    ids += (ids.empty() ? "\"" : ", \"") + std::string(browser.bundle_id) + "\"";
  }
  return "\n"
         "set runningIds to \"\"\n"
         "repeat with listed in {" +
         ids +
         "}\n"
         "    set bundleId to contents of listed\n"
         "    try\n"
         "        if application id bundleId is running then "
         "set runningIds to runningIds & bundleId & linefeed\n"
         "    end try\n"
         "end repeat\n"
         "return runningIds\n";
}

// The script that asks a running browser for the address of its front window's tab: "" when
// it has no window, or when it has quit since it was found running (the check inside the
// tell block does not launch it again).
std::string _tab_script(const Browser& browser) {
  return "\n"
         "tell application id \"" +
         std::string(browser.bundle_id) +
         "\"\n"
         "    if it is not running then return \"\"\n"
         "    if (count of windows) is 0 then return \"\"\n"
         "    return URL of " +
         std::string(browser.tab) +
         " of front window\n"
         "end tell\n";
}

sys::CaptureResult _osascript(const std::string& script) {
  sys::CaptureOptions options;
  options.capture_stderr = true;
  return sys::run_capture({"osascript", "-e", script}, options);
}

// The names of `browsers`, as a Japanese list.
std::string _names(const std::vector<const Browser*>& browsers) {
  std::string text;
  for (const Browser* browser : browsers) {
    text += (text.empty() ? "" : "、") + std::string(browser->name);
  }
  return text;
}

// The browsers of BROWSERS that the running check lists, in BROWSERS's order.
std::vector<const Browser*> _running_browsers() {
  const sys::CaptureResult run = _osascript(_running_script());
  if (trace::enabled()) {
    trace::say("起動中のブラウザを確認: osascript → 終了ステータス " + std::to_string(run.status) +
               ", " + trace::quoted(std::string(sys::trim(run.out))));
  }
  if (run.status != 0) {
    throw VantrelError(errors::S12_NO_URL,
                       std::string(kCheckFailed) + errors::program_exited("osascript", run.status));
  }
  std::vector<std::string> listed;
  for (size_t start = 0; start <= run.out.size();) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    listed.emplace_back(sys::trim(std::string_view(run.out).substr(start, end - start)));
    start = end + 1;
  }
  std::vector<const Browser*> running;
  for (const Browser& browser : BROWSERS) {
    for (const std::string& id : listed) {
      if (id == browser.bundle_id) {
        running.push_back(&browser);
        break;
      }
    }
  }
  return running;
}

// The failure of one browser's answer, as the run reports it when no browser gives a Drive
// tab.
VantrelError _answer_failure(const Browser& browser, const sys::CaptureResult& run) {
  const std::string not_read = std::string(browser.name) + std::string(kNotRead);
  for (std::string_view refusal : kRefusals) {
    if (run.err.find(refusal) == std::string::npos) continue;
    return VantrelError(errors::S12_NO_URL, not_read + std::string(kRefusedNote) +
                                                openers::automation_hint(browser.app));
  }
  return VantrelError(errors::S12_NO_URL, not_read + std::string(kFailedNote) +
                                              errors::program_exited("osascript", run.status));
}

std::string _macos_drive_url() {
  const std::vector<const Browser*> running = _running_browsers();
  if (running.empty()) {
    std::vector<const Browser*> all;
    for (const Browser& browser : BROWSERS) all.push_back(&browser);
    throw VantrelError(errors::S12_NO_URL, std::string(kNoneRunning) + "（" + _names(all) + "）。" +
                                               std::string(kTryAgain));
  }
  std::optional<VantrelError> first_failure;
  for (const Browser* browser : running) {
    const sys::CaptureResult run = _osascript(_tab_script(*browser));
    const std::string address(sys::trim(run.out));
    if (trace::enabled()) {
      trace::say(std::string(browser->name) + " のタブを取得: osascript → 終了ステータス " +
                 std::to_string(run.status) + ", " + trace::quoted(address) +
                 (run.err.empty() ? "" : ", 標準エラー " + trace::quoted(sys::trim(run.err))));
    }
    if (run.status != 0) {
      if (!first_failure) first_failure = _answer_failure(*browser, run);
      continue;
    }
    if (urlparse::parse_drive_url(address).is_drive_host) return address;
  }
  if (first_failure) throw *first_failure;
  throw VantrelError(errors::S12_NO_URL, std::string(kNoDriveTab) + "（" + std::string(kAsked) +
                                             _names(running) + "）。" + std::string(kTryAgain));
}

}  // namespace

std::string active_drive_url() {
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    return _macos_drive_url();
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    throw VantrelError(
        errors::S12_NO_URL,
        "Windows では URL を引数で渡してください（ブックマークレットまたは拡張を使用）。");
  } else {
    throw VantrelError(errors::S12_NO_URL,
                       "この環境では Chrome URL の自動取得に対応していません。");
  }
}

}  // namespace vantrel::browsers

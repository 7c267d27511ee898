#include "vantrel/cli.h"

#include <exception>

#include "vantrel/errors.h"
#include "vantrel/link.h"
#include "vantrel/openers.h"
#include "vantrel/options.h"
#include "vantrel/resolve/result.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/run.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"
#include "vantrel/trace.h"

namespace vantrel::cli {

using errors::VantrelError;

namespace {

/// The script that asks Chrome for the address of its active tab.
constexpr std::string_view CHROME_URL_SCRIPT =
    "\n"
    "tell application \"Google Chrome\"\n"
    "    if (count of windows) is 0 then return \"\"\n"
    "    return URL of active tab of front window\n"
    "end tell\n";

std::string _quiet_value() { return "1"; }

// Writes our own text of several lines (help, usage) a line at a time: to a terminal a line
// break inside one write would be shown escaped.
void _write_lines(void (*write_line)(std::string_view), std::string_view text) {
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    write_line(text.substr(start, end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// The address to run: the argument (a "vantrel:" link unwrapped), else Chrome's tab.
std::string _address(const Options& options) {
  const std::string given(sys::trim(options.url.value_or("")));
  std::string address = urlparse::unwrap_protocol_url(given);
  if (trace::enabled() && given.starts_with(urlparse::LINK_PREFIX)) {
    trace::say("リンク " + trace::quoted(given) + " の URL: " + trace::quoted(address));
  }
  if (address.empty()) address = chrome_active_url();
  if (address.empty()) {
    throw VantrelError(errors::S12_NO_URL,
                       "URL が空です。Drive のタブで実行するか URL を渡してください。");
  }
  return address;
}

// Prints the path and shows the notification of a success.
int _report(const Options& options, const resolve::ResolveResult& result) {
  sys::write_line_stdout(result.path);
  if (options.print_only || options.open == run::OpenMode::none) return 0;
  if (!options.no_notify && !options.quiet) {
    const std::string message = result.source == resolve::SOURCE_PARENT_FALLBACK
                                    ? "未同期のため親を開きました: " + result.path
                                    : result.path;
    openers::notify("Vantrel", message);
  }
  return 0;
}

// Reports a failure: the notification first, then the line on standard error.
int _report_failure(const Options& options, const VantrelError& error) {
  if (!options.no_notify && !options.quiet) openers::notify("Vantrel", error.message());
  sys::write_line_stderr("[" + error.code() + "] " + error.message());
  return 1;
}

// `--web PATH`: the address on standard output, or the failure on standard error; nothing is
// opened or notified.
int _print_web_address(const std::string& path) {
  try {
    sys::write_line_stdout(resolve::web_address(path));
    return 0;
  } catch (const VantrelError& error) {
    sys::write_line_stderr("[" + error.code() + "] " + error.message());
  }
  return 1;
}

int _run(const Options& options) {
  run::Request request;
  try {
    request.address = _address(options);
  } catch (const VantrelError& error) {
    return _report_failure(options, error);
  }
  request.open = options.print_only ? run::OpenMode::none : options.open;
  request.fallback_parent = !options.no_fallback_parent;
  request.show_promo = !options.no_promo;
  const run::OnResolved print_note = [&](const resolve::ResolveResult& result) {
    if (result.note && !result.note->empty() && !options.quiet) {
      sys::write_line_stderr("[note] " + *result.note);
    }
  };
  const run::Outcome outcome = run::open_address(request, print_note);
  if (outcome.result) return _report(options, *outcome.result);
  return _report_failure(options, *outcome.error);
}

}  // namespace

std::string chrome_active_url() {
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    const std::vector<std::string> argv{"osascript", "-e", std::string(CHROME_URL_SCRIPT)};
    const sys::CaptureResult run = sys::run_capture(argv, {});
    if (trace::enabled()) {
      trace::say("Chrome のタブを取得: osascript → 終了ステータス " + std::to_string(run.status) +
                 ", " + trace::quoted(std::string(sys::trim(run.out))));
    }
    if (run.status != 0) {
      throw VantrelError(errors::S12_NO_URL,
                         "Chrome の URL を取得できませんでした（オートメーション許可を確認）: " +
                             sys::describe_run("osascript", run.status));
    }
    return std::string(sys::trim(run.out));
  } else if constexpr (sys::kPlatform == sys::Platform::windows) {
    throw VantrelError(errors::S12_NO_URL,
                       "Windows では URL を引数で渡してください（ブックマークレットまたは拡張を使用）。");
  } else {
    throw VantrelError(errors::S12_NO_URL, "この環境では Chrome URL の自動取得に対応していません。");
  }
}

int main(const std::vector<std::string>& args) {
  sys::prepare_output();
  const Parser parser = build_parser();
  const ParseOutcome outcome = parser.parse(args);
  if (outcome.kind == ParseOutcome::Kind::help) {
    _write_lines(sys::write_line_stdout, parser.help());
    return 0;
  }
  if (outcome.kind == ParseOutcome::Kind::usage_error) {
    _write_lines(sys::write_line_stderr, parser.usage());
    sys::write_line_stderr(std::string(PROGRAM_NAME) + ": error: " + outcome.error);
    return 2;
  }
  const Options& options = outcome.options;
  if (options.quiet) sys::set_env("VANTREL_QUIET", _quiet_value());
  trace::set_enabled(options.verbose);
  try {
    return options.web ? _print_web_address(*options.web) : _run(options);
  } catch (const std::exception& error) {
    sys::write_line_stderr(std::string(PROGRAM_NAME) + ": " + error.what());
    return 1;
  } catch (...) {
    sys::write_line_stderr(std::string(PROGRAM_NAME) + ": 予期しないエラーが発生しました");
    return 1;
  }
}

}  // namespace vantrel::cli

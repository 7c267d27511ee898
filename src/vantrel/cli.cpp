#include "vantrel/cli.h"

#include <exception>

#include "vantrel/doctor.h"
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

// Whether a run without an address asks the browser for its tab (the command) or fails at
// once (a link, where an empty one is no request for the front tab).
enum class NoAddress { ask_browser, fail };

// The address to run: the argument (a "vantrel:" link unwrapped), else Chrome's tab.
std::string _address(const Options& options, NoAddress no_address) {
  const std::string given(sys::trim(options.url.value_or("")));
  std::string address = urlparse::unwrap_protocol_url(given);
  if (trace::enabled() && given.starts_with(urlparse::LINK_PREFIX)) {
    trace::say("リンク " + trace::quoted(given) + " の URL: " + trace::quoted(address));
  }
  if (address.empty() && no_address == NoAddress::ask_browser) address = chrome_active_url();
  if (address.empty()) {
    throw VantrelError(errors::S12_NO_URL,
                       "URL が空です。Drive のタブで実行するか URL を渡してください。");
  }
  return address;
}

// Prints the path and shows the notification of a success.
Finish _report(const Options& options, const resolve::ResolveResult& result) {
  sys::write_line_stdout(result.path);
  if (options.print_only || options.open == run::OpenMode::none) return {};
  if (!options.no_notify && !options.quiet) {
    const std::string message = result.source == resolve::SOURCE_PARENT_FALLBACK
                                    ? "未同期のため親を開きました: " + result.path
                                    : result.path;
    openers::notify("Vantrel", message);
  }
  return {};
}

// A failure's line, written to standard error and handed back.
Finish _failure(int status, const std::string& line) {
  sys::write_line_stderr(line);
  return {status, line};
}

// Reports a failure: the notification first, then the line on standard error.
Finish _report_failure(const Options& options, const VantrelError& error) {
  if (!options.no_notify && !options.quiet) openers::notify("Vantrel", error.message());
  return _failure(1, "[" + error.code() + "] " + error.message());
}

// `--web PATH`: the address on standard output, or the failure on standard error; nothing is
// opened or notified.
Finish _print_web_address(const std::string& path) {
  try {
    const std::string address = resolve::web_address(path);
    if (trace::enabled()) trace::say("結果: " + trace::quoted(address));
    sys::write_line_stdout(address);
    return {};
  } catch (const VantrelError& error) {
    return _failure(1, "[" + error.code() + "] " + error.message());
  }
}

Finish _run(const Options& options, NoAddress no_address) {
  run::Request request;
  try {
    request.address = _address(options, no_address);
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

// Parses `args` and runs them, reporting as the command does.
Finish _parse_and_run(const std::vector<std::string>& args, NoAddress no_address) {
  sys::prepare_output();
  const Parser parser = build_parser();
  const ParseOutcome outcome = parser.parse(args);
  if (outcome.kind == ParseOutcome::Kind::help) {
    _write_lines(sys::write_line_stdout, parser.help());
    return {};
  }
  if (outcome.kind == ParseOutcome::Kind::usage_error) {
    _write_lines(sys::write_line_stderr, parser.usage());
    return _failure(2, std::string(PROGRAM_NAME) + ": error: " + outcome.error);
  }
  const Options& options = outcome.options;
  if (options.quiet) sys::set_env("VANTREL_QUIET", _quiet_value());
  trace::set_enabled(options.verbose);
  try {
    if (options.doctor) return {doctor::report(), {}};
    return options.web ? _print_web_address(*options.web) : _run(options, no_address);
  } catch (const std::exception& error) {
    return _failure(1, std::string(PROGRAM_NAME) + ": " + error.what());
  } catch (...) {
    return _failure(1, std::string(PROGRAM_NAME) + ": 予期しないエラーが発生しました");
  }
}

}  // namespace

Finish run_command(const std::vector<std::string>& args) {
  return _parse_and_run(args, NoAddress::ask_browser);
}

int main(const std::vector<std::string>& args) { return run_command(args).status; }

Finish run_link(const std::vector<std::string>& args) {
  std::vector<std::string> positional{"--"};
  const bool marked = !args.empty() && args.front() == "--";
  positional.insert(positional.end(), args.begin() + (marked ? 1 : 0), args.end());
  return _parse_and_run(positional, NoAddress::fail);
}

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

}  // namespace vantrel::cli

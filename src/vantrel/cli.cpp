#include "vantrel/cli.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include "vantrel/browsers.h"
#include "vantrel/doctor.h"
#include "vantrel/errors.h"
#include "vantrel/link.h"
#include "vantrel/openers.h"
#include "vantrel/options.h"
#include "vantrel/resolve/result.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/run.h"
#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/siblings.h"
#include "vantrel/sys/text.h"
#include "vantrel/trace.h"

namespace vantrel::cli {

using errors::VantrelError;

namespace {

std::string _quiet_value() { return "1"; }

using WriteResult = std::optional<sys::WriteError>;

// Writes our own text of several lines (help, usage) a line at a time: to a terminal a line
// break inside one write would be shown escaped. Stops at the first line that cannot be
// written and returns its failure.
WriteResult _write_lines(WriteResult (*write_line)(std::string_view), std::string_view text) {
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (WriteResult failed = write_line(text.substr(start, end - start))) return failed;
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

// `sys::write_line_stderr` in the form `_write_lines` takes: standard error has nowhere to
// report its own failures.
WriteResult _write_line_stderr(std::string_view line) {
  sys::write_line_stderr(line);
  return std::nullopt;
}

constexpr std::string_view kNoClipboardAddress =
    "クリップボードに Drive の URL がありません。Drive または Docs の URL をコピーしてから実行し"
    "てください。";
constexpr std::string_view kNoAddressInCutText =
    "クリップボードのテキストが長すぎるため、先頭の 1 MiB だけを読みましたが、そこに Drive の URL "
    "はありませんでした。Drive または Docs の URL だけをコピーしてから実行してください。";
static_assert(sys::CLIPBOARD_READ_LIMIT == 1 << 20, "kNoAddressInCutText names the limit");
constexpr std::string_view kClipboardUnreadable = "クリップボードを読めませんでした: ";
constexpr std::string_view kClipboardUnwritable = "クリップボードにコピーできませんでした: ";
constexpr std::string_view kNoDisplay =
    "画面のセッション（Wayland または X）がないため、クリップボードを使えません。";
constexpr std::string_view kInstallClipboardTool =
    "Wayland では wl-clipboard、X では xclip か xsel をインストールしてください。";
constexpr std::string_view kCopyOnly =
    " は Windows のクリップボードに書き込むだけで、読み取れません。--paste には、";

constexpr std::string_view kNoPathGiven = "パスが渡されていません。";
constexpr std::string_view kCopiedOne = "Google ドライブのリンクをコピーしました: ";
constexpr std::string_view kCopiedSeveral = "Google ドライブのリンクをコピーしました（";
constexpr std::string_view kCountAfter = " 件）";
constexpr std::string_view kOthersBefore = "ほか ";
constexpr std::string_view kOthersAfter = " 件";
// The most addresses a copy's notice lists; the rest are counted.
constexpr size_t kNoticeAddresses = 5;
constexpr std::string_view kTooManyToOpenBefore = "ブラウザで一度に開けるのは ";
constexpr std::string_view kTooManyToOpenMiddle = " 件までです（選んだ項目: ";
constexpr std::string_view kTooManyToOpenAfter =
    " 件）。どれも開いていません。項目を減らして、もう一度実行してください。";

// How long a process of a refused selection waits for the earliest, which shows the refusal.
constexpr std::chrono::milliseconds kEarliestSiblingWait{5000};

constexpr std::string_view kNotStarted = " を起動できませんでした: ";
constexpr std::string_view kTextNotTaken = " がテキストを最後まで受け取りませんでした";
constexpr std::string_view kSystemFailed = " が失敗しました: ";
constexpr std::string_view kNothingCopied = "。クリップボードには何もコピーしていません。";

// Why the clipboard cannot be used, for the user.
std::string _clipboard_failure_text(const sys::ClipboardFailure& failure) {
  using Kind = sys::ClipboardFailure::Kind;
  switch (failure.kind) {
    case Kind::unavailable: {
      if (failure.detail.empty()) return std::string(kNoDisplay);
      std::string text = failure.detail + " が見つかりません。";
      if constexpr (sys::kPlatform != sys::Platform::macos) text += kInstallClipboardTool;
      return text;
    }
    case Kind::not_started:
      return failure.program + std::string(kNotStarted) + failure.detail;
    case Kind::exited: {
      std::string text = errors::program_exited(failure.program, failure.status);
      if (!failure.detail.empty()) text += "（" + failure.detail + "）";
      return text;
    }
    case Kind::timed_out:
      return errors::program_timed_out(failure.program, failure.seconds);
    case Kind::input_cut:
      return failure.program + std::string(kTextNotTaken);
    case Kind::copy_only:
      return failure.program + std::string(kCopyOnly) + std::string(kInstallClipboardTool);
    case Kind::system:
      break;
  }
  return failure.program + std::string(kSystemFailed) + failure.detail;
}

// A copy's failure, for the user: a program stopped part-way has been ended with whatever it
// left running, so the text is not on the clipboard in part either.
std::string _copy_failure_text(const sys::ClipboardFailure& failure) {
  std::string text = std::string(kClipboardUnwritable) + _clipboard_failure_text(failure);
  using Kind = sys::ClipboardFailure::Kind;
  if (failure.kind == Kind::timed_out || failure.kind == Kind::input_cut) text += kNothingCopied;
  return text;
}

// `--paste`: the Drive address of the clipboard's text (`find_drive_address`; never one cut
// at the read's limit). Throws VantrelError S12.
std::string _clipboard_address() {
  const sys::ClipboardText clipboard = sys::read_clipboard();
  if (clipboard.failure) {
    throw VantrelError(errors::S12_NO_URL, std::string(kClipboardUnreadable) +
                                               _clipboard_failure_text(*clipboard.failure));
  }
  if (trace::enabled()) trace::say("クリップボード: " + trace::quoted(clipboard.text));
  std::optional<std::string> found = urlparse::find_drive_address(
      clipboard.text, clipboard.cut ? urlparse::TextEnd::cut : urlparse::TextEnd::whole);
  if (!found) {
    throw VantrelError(errors::S12_NO_URL,
                       std::string(clipboard.cut ? kNoAddressInCutText : kNoClipboardAddress));
  }
  return std::move(*found);
}

// Whether a run without an address asks the browser for its tab (the command) or fails at
// once (a link, where an empty one is no request for the front tab).
enum class NoAddress { ask_browser, fail };

// The address to run: the argument (a "vantrel:" link unwrapped), else a browser's tab.
std::string _address(const Options& options, NoAddress no_address) {
  const std::string given =
      options.paste ? _clipboard_address() : std::string(sys::trim(options.url.value_or("")));
  std::string address = urlparse::unwrap_protocol_url(given);
  if (trace::enabled() && given.starts_with(urlparse::LINK_PREFIX)) {
    trace::say("リンク " + trace::quoted(given) + " の URL: " + trace::quoted(address));
  }
  if (address.empty() && no_address == NoAddress::ask_browser)
    address = browsers::active_drive_url();
  if (address.empty()) {
    throw VantrelError(errors::S12_NO_URL,
                       "URL が空です。Drive のタブで実行するか URL を渡してください。");
  }
  return address;
}

// A failure's line, written to standard error and handed back.
Finish _failure(int status, const std::string& line) {
  sys::write_line_stderr(line);
  return {status, line, {}};
}

// `--copy`: `text` on the clipboard as well; the failure after what was printed.
Finish _copy(const std::string& text) {
  const std::optional<sys::ClipboardFailure> failed = sys::write_clipboard(text);
  if (!failed) return {};
  return _failure(1, std::string(PROGRAM_NAME) + ": " + _copy_failure_text(*failed));
}

// A write on standard output that failed: a failure of the run, reported on standard error
// as the system's failures are.
Finish _output_failure(const sys::WriteError& error) {
  const std::string line =
      std::string(PROGRAM_NAME) + ": " + std::string(errors::STDOUT_WRITE_FAILED) + error.reason;
  sys::write_line_stderr(line);
  return {1, line, {}};
}

// Prints the path and shows the notification of a success; a path that cannot be printed is
// no success, and is not notified as one.
Finish _report(const Options& options, const resolve::ResolveResult& result) {
  if (const WriteResult failed = sys::write_line_stdout(result.path)) {
    return _output_failure(*failed);
  }
  Finish copied;
  if (options.copy) copied = _copy(result.path);
  if (options.print_only || options.open == run::OpenMode::none) return copied;
  if (!options.no_notify && !options.quiet) {
    const std::string message = result.source == resolve::SOURCE_PARENT_FALLBACK
                                    ? "未同期のため親を開きました: " + result.path
                                    : result.path;
    openers::notify("Vantrel", message);
  }
  return copied;
}

// Reports a failure: the notification first, then the line on standard error.
Finish _report_failure(const Options& options, const VantrelError& error) {
  if (!options.no_notify && !options.quiet) openers::notify("Vantrel", error.message());
  return _failure(1, "[" + error.code() + "] " + error.message());
}

// `--web PATH…`: each path's address on standard output in the order given, or its failure
// on standard error, naming the path when there are several; nothing is opened or notified.
// The first failure is handed back; with `--copy`, the addresses go on the clipboard too.
Finish _print_web_addresses(const Options& options) {
  resolve::WebLookup lookup(options.web);
  Finish finish;
  std::string copied;
  const bool several = options.web.size() > 1;
  for (const std::string& path : options.web) {
    try {
      const std::string address = lookup.address(path);
      if (trace::enabled()) trace::say("結果: " + trace::quoted(address));
      if (const WriteResult failed = sys::write_line_stdout(address)) {
        return _output_failure(*failed);
      }
      if (!copied.empty()) copied += sys::kPlatform == sys::Platform::windows ? "\r\n" : "\n";
      copied += address;
    } catch (const VantrelError& error) {
      const std::string line =
          "[" + error.code() + "] " + (several ? path + ": " : "") + error.message();
      const Finish failed = _failure(1, line);
      if (finish.status == 0) finish = failed;
    }
  }
  if (options.copy && !copied.empty()) {
    const Finish copy = _copy(copied);
    if (finish.status == 0) finish = copy;
  }
  return finish;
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
    if (const WriteResult failed = _write_lines(sys::write_line_stdout, parser.help())) {
      return _output_failure(*failed);
    }
    return {};
  }
  if (outcome.kind == ParseOutcome::Kind::usage_error) {
    _write_lines(_write_line_stderr, parser.usage());
    return _failure(2, std::string(PROGRAM_NAME) + ": error: " + outcome.error);
  }
  const Options& options = outcome.options;
  if (options.quiet) sys::set_env("VANTREL_QUIET", _quiet_value());
  trace::set_enabled(options.verbose);
  try {
    if (options.doctor) return {doctor::report(), {}, {}};
    return options.web.empty() ? _run(options, no_address) : _print_web_addresses(options);
  } catch (const std::exception& error) {
    return _failure(1, std::string(PROGRAM_NAME) + ": " + error.what());
  } catch (...) {
    return _failure(1, std::string(PROGRAM_NAME) + ": 予期しないエラーが発生しました");
  }
}

// A copy's notice for the clipboard's `text` (the addresses a line each, LF or CR LF apart):
// one address as it is; several counted, the first few listed and the rest counted again.
std::string _copied_notice(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() == 1) return std::string(kCopiedOne) + std::string(lines.front());
  std::string notice =
      std::string(kCopiedSeveral) + std::to_string(lines.size()) + std::string(kCountAfter);
  for (size_t i = 0; i < lines.size() && i < kNoticeAddresses; ++i) {
    notice += "\n" + std::string(lines[i]);
  }
  if (lines.size() > kNoticeAddresses) {
    notice += "\n" + std::string(kOthersBefore) + std::to_string(lines.size() - kNoticeAddresses) +
              std::string(kOthersAfter);
  }
  return notice;
}

// A path of a file manager's verb as the program should read it. Explorer puts a drive root
// into the verb's quoted "%V" as `G:\`, and the backslash before the closing quote makes that
// quote part of the argument: `G:"` is the drive's root.
std::string _file_manager_path(std::string path) {
  if constexpr (sys::kPlatform == sys::Platform::windows) {
    const auto letter = static_cast<unsigned char>(path.empty() ? 0 : path.front());
    if (path.size() == 3 && letter < 0x80 && std::isalpha(letter) && path[1] == ':' &&
        path[2] == '"') {
      return sys::drive_root(path.front());
    }
  }
  return path;
}

}  // namespace

Finish run_command(const std::vector<std::string>& args) {
  return _parse_and_run(args, NoAddress::ask_browser);
}

int main(const std::vector<std::string>& args) { return run_command(args).status; }

Finish run_file_manager(FileManagerVerb verb, const std::vector<std::string>& paths) {
  sys::prepare_output();
  if (paths.empty()) {
    return _failure(2, std::string(PROGRAM_NAME) + ": error: " + std::string(kNoPathGiven));
  }
  if (verb == FileManagerVerb::open_web) {
    // Explorer starts one process per item: the selection is this process and its siblings.
    const sys::SelectionSiblings selection =
        paths.size() == 1 ? sys::sibling_processes_started_with_me() : sys::SelectionSiblings{};
    const size_t selected = std::max(paths.size(), selection.count);
    if (selected > OPEN_WEB_LIMIT && !selection.earliest) {
      // The earliest speaks for the selection; it must still find this one when it counts.
      sys::wait_for_earliest_sibling(selection, kEarliestSiblingWait);
      return {1, {}, {}};
    }
    if (selected > OPEN_WEB_LIMIT) {
      return _failure(1, std::string(PROGRAM_NAME) + ": " + std::string(kTooManyToOpenBefore) +
                             std::to_string(OPEN_WEB_LIMIT) + std::string(kTooManyToOpenMiddle) +
                             std::to_string(selected) + std::string(kTooManyToOpenAfter));
    }
  }
  Finish finish;
  const auto failed = [&](const std::string& line) {
    sys::write_line_stderr(line);
    finish.status = 1;
    if (!finish.failure.empty()) finish.failure += '\n';
    finish.failure += line;
  };
  try {
    resolve::WebLookup lookup(paths);
    std::vector<std::string> addresses;
    for (const std::string& path : paths) {
      try {
        std::string address = lookup.address(path);
        // Standard output is nobody's here: a write that fails costs nothing else.
        (void)sys::write_line_stdout(address);
        addresses.push_back(std::move(address));
      } catch (const VantrelError& error) {
        failed("[" + error.code() + "] " + path + ": " + error.message());
      }
    }
    if (addresses.empty()) return finish;
    if (verb == FileManagerVerb::copy_web) {
      std::string text;
      for (const std::string& address : addresses) {
        if (!text.empty()) text += sys::kPlatform == sys::Platform::windows ? "\r\n" : "\n";
        text += address;
      }
      const sys::ClipboardBatch copy = sys::write_clipboard_batch(text);
      if (copy.failure) {
        failed(std::string(PROGRAM_NAME) + ": " + _copy_failure_text(*copy.failure));
      } else {
        finish.notice = _copied_notice(copy.text);
      }
    } else {
      for (const std::string& address : addresses) {
        try {
          openers::open_web_page(address, true);
        } catch (const VantrelError& error) {
          failed("[" + error.code() + "] " + error.message());
        }
      }
    }
  } catch (const std::exception& error) {
    failed(std::string(PROGRAM_NAME) + ": " + error.what());
  } catch (...) {
    failed(std::string(PROGRAM_NAME) + ": 予期しないエラーが発生しました");
  }
  return finish;
}

Finish run_link_entry(const std::vector<std::string>& args) {
  if (!args.empty() && (args.front() == COPY_WEB_WORD || args.front() == OPEN_WEB_WORD)) {
    const bool marked = args.size() > 1 && args[1] == "--";
    std::vector<std::string> paths;
    for (auto arg = args.begin() + (marked ? 2 : 1); arg != args.end(); ++arg) {
      paths.push_back(_file_manager_path(*arg));
    }
    return run_file_manager(
        args.front() == COPY_WEB_WORD ? FileManagerVerb::copy_web : FileManagerVerb::open_web,
        paths);
  }
  if (args.size() == 1 && args.front() == PASTE_WORD) {
    return _parse_and_run({std::string(PASTE_WORD)}, NoAddress::fail);
  }
  return run_link(args);
}

Finish run_link(const std::vector<std::string>& args) {
  std::vector<std::string> positional{"--"};
  const bool marked = !args.empty() && args.front() == "--";
  positional.insert(positional.end(), args.begin() + (marked ? 1 : 0), args.end());
  return _parse_and_run(positional, NoAddress::fail);
}

}  // namespace vantrel::cli

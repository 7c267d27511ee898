#include "vantrel/cli.h"

#include <getopt.h>

#include <algorithm>
#include <exception>

#include "vantrel/errors.h"
#include "vantrel/openers.h"
#include "vantrel/resolve/cascade.h"
#include "vantrel/resolve/result.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"
#include "vantrel/urlparse.h"

namespace vantrel::cli {

using errors::VantrelError;

namespace {

constexpr std::string_view kProgram = "vantrel";
constexpr std::string_view kLinkPrefix = "vantrel:";

/// The script that asks Chrome for the address of its active tab.
constexpr std::string_view CHROME_URL_SCRIPT =
    "\n"
    "tell application \"Google Chrome\"\n"
    "    if (count of windows) is 0 then return \"\"\n"
    "    return URL of active tab of front window\n"
    "end tell\n";

enum class Field { help, open, print_only, no_fallback_parent, no_notify, no_promo, quiet, web };

// One row of the option table; usage, help and getopt's table are all made from it.
struct OptionSpec {
  std::string_view name;  // without the leading "--"
  Field field;
  bool takes_value;
  std::string_view help;
};

constexpr OptionSpec kOptions[] = {
    {"help", Field::help, false, "このヘルプを表示して終了します"},
    {"open", Field::open, true,
     "files=Finder/Explorer（既定）, terminal=ターミナル, both=両方, none=開かない"},
    {"print-only", Field::print_only, false, "解決したパスだけ表示"},
    {"no-fallback-parent", Field::no_fallback_parent, false,
     "未同期時に存在する親フォルダへフォールバックしない（S4）"},
    {"no-notify", Field::no_notify, false, "通知を出さない"},
    {"no-promo", Field::no_promo, false, "ターミナルの2行リンクを出さない"},
    {"quiet", Field::quiet, false, "通知もプロモも出さない（VANTREL_QUIET=1 と同じ）"},
    {"web", Field::web, true, "ローカルのファイル/フォルダの Drive の URL を表示（何も開かない）"},
};

constexpr std::string_view kWebMetavar = "PATH";

std::string _choices_text() {
  std::string text = "{";
  for (std::string_view choice : OPEN_CHOICES) {
    if (text.size() > 1) text += ',';
    text += choice;
  }
  return text + "}";
}

std::string _url_help() {
  return std::string(urlparse::DRIVE_HOSTS[0]) + " / " + std::string(urlparse::DRIVE_HOSTS[1]) +
         " の URL";
}

// What an option's value is shown as in the usage and the help.
std::string _value_text(const OptionSpec& spec) {
  return spec.field == Field::web ? std::string(kWebMetavar) : _choices_text();
}

std::string _option_label(const OptionSpec& spec) {
  std::string label = spec.field == Field::help ? "-h, --help" : "--" + std::string(spec.name);
  if (spec.takes_value) label += " " + _value_text(spec);
  return label;
}

// The long options whose name begins with `prefix` (all of them for an exact name).
std::vector<const OptionSpec*> _matching(std::string_view prefix) {
  std::vector<const OptionSpec*> found;
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == prefix) return {&spec};
    if (spec.name.starts_with(prefix)) found.push_back(&spec);
  }
  return found;
}

// A usage error for the argument getopt refused.
std::string _refusal(std::string_view arg, int code) {
  if (code == ':') {
    return "引数 " + std::string(arg.substr(0, arg.find('='))) + " には値が必要です";
  }
  if (!arg.starts_with("--")) return "不明なオプションです: " + std::string(arg);
  const std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : arg.find('=') - 2);
  const std::vector<const OptionSpec*> found = _matching(name);
  if (found.size() > 1) {
    std::string names;
    for (const OptionSpec* spec : found) names += (names.empty() ? "--" : ", --") + std::string(spec->name);
    return "オプション --" + std::string(name) + " はあいまいです（" + names + "）";
  }
  if (found.size() == 1 && !found.front()->takes_value) {
    return "オプション --" + std::string(found.front()->name) + " は値を取りません";
  }
  return "不明なオプションです: " + std::string(arg);
}

// Trims and decodes as `unwrap_protocol_url` reads a link's query: "&"-separated pairs,
// split at the first "=", pairs without "=" or with an empty value dropped.
std::optional<std::string> _form_value(std::string_view query, std::string_view key) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq + 1 == pair.size()) continue;
    if (sys::percent_decode(pair.substr(0, eq), true) == key) {
      return sys::percent_decode(pair.substr(eq + 1), true);
    }
  }
  return std::nullopt;
}

std::string _quiet_value() { return "1"; }

}  // namespace

ParseOutcome Parser::parse(const std::vector<std::string>& args) const {
  ParseOutcome outcome;
  std::vector<option> long_options;
  for (const OptionSpec& spec : kOptions) {
    long_options.push_back(option{spec.name.data(), spec.takes_value ? required_argument : no_argument,
                                  nullptr, static_cast<int>(spec.field) + 256});
  }
  long_options.push_back(option{nullptr, 0, nullptr, 0});

  std::vector<std::string> storage{std::string(kProgram)};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  bool open_given = false;
  const auto fail = [&](std::string message) {
    outcome.kind = ParseOutcome::Kind::usage_error;
    outcome.error = std::move(message);
    return outcome;
  };

  // "-" first: arguments that are no options come back in order as code 1; ":" next:
  // a missing value is told apart from an unknown option. optind 0 resets the parser.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(storage.size());
  for (;;) {
    const int code = getopt_long(argc, argv.data(), "-:h", long_options.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      if (outcome.options.url) return fail("余分な引数があります: " + std::string(optarg));
      outcome.options.url = optarg;
      continue;
    }
    if (code == 'h') {
      outcome.kind = ParseOutcome::Kind::help;
      return outcome;
    }
    if (code == '?' || code == ':') {
      // A short option inside a cluster ("-xy") leaves optind on its argument; name the
      // option itself. Long options report no short character (0, or their value >= 256).
      if (optopt > 0 && optopt < 256) {
        return fail(_refusal("-" + std::string(1, static_cast<char>(optopt)), code));
      }
      const int index = std::min(optind, argc) - 1;
      return fail(_refusal(storage[static_cast<size_t>(std::max(index, 1))], code));
    }
    switch (static_cast<Field>(code - 256)) {
      case Field::help:
        outcome.kind = ParseOutcome::Kind::help;
        return outcome;
      case Field::open: {
        const std::string value = optarg;
        if (std::find(std::begin(OPEN_CHOICES), std::end(OPEN_CHOICES), value) ==
            std::end(OPEN_CHOICES)) {
          return fail("引数 --open の値が不正です: '" + value + "'（" + _choices_text() +
                      " から選んでください）");
        }
        outcome.options.open = value;
        open_given = true;
        break;
      }
      case Field::print_only: outcome.options.print_only = true; break;
      case Field::no_fallback_parent: outcome.options.no_fallback_parent = true; break;
      case Field::no_notify: outcome.options.no_notify = true; break;
      case Field::no_promo: outcome.options.no_promo = true; break;
      case Field::quiet: outcome.options.quiet = true; break;
      case Field::web: outcome.options.web = optarg; break;
    }
  }
  // Whatever follows "--" is positional.
  for (int i = optind; i < argc; ++i) {
    if (outcome.options.url) return fail("余分な引数があります: " + storage[static_cast<size_t>(i)]);
    outcome.options.url = storage[static_cast<size_t>(i)];
  }
  // --web reads a local path and opens nothing.
  if (outcome.options.web && outcome.options.url) {
    return fail("--web と URL は同時に指定できません: " + *outcome.options.url);
  }
  if (outcome.options.web && open_given) return fail("--web は --open と同時に指定できません");
  return outcome;
}

std::string Parser::usage() const {
  std::string line = "usage: " + std::string(kProgram);
  for (const OptionSpec& spec : kOptions) {
    line += spec.field == Field::help ? " [-h]" : " [--" + std::string(spec.name) +
                                                      (spec.takes_value ? " " + _value_text(spec) : "") + "]";
  }
  return line + " [url]";
}

std::string Parser::help() const {
  constexpr size_t kColumn = 24;
  const auto row = [&](std::string label, std::string_view text) {
    std::string out = "  " + label;
    if (label.size() + 2 < kColumn) {
      out.append(kColumn - label.size() - 2, ' ');
    } else {
      out += "\n" + std::string(kColumn, ' ');
    }
    return out + std::string(text) + "\n";
  };
  std::string text = usage() + "\n\n" + std::string(DESCRIPTION) + "\n\n位置引数:\n";
  text += row("url", _url_help());
  text += "\nオプション:\n";
  for (const OptionSpec& spec : kOptions) text += row(_option_label(spec), spec.help);
  text.pop_back();
  return text;
}

Parser build_parser() { return Parser{}; }

std::string unwrap_protocol_url(std::optional<std::string_view> value) {
  const std::string_view raw = sys::trim(value.value_or(""));
  if (!raw.starts_with(kLinkPrefix)) return std::string(raw);
  // A link that cannot be split is left as it is; it is then no Drive address.
  if (!urlparse::split_url(raw)) return std::string(raw);

  const size_t question = raw.find('?');
  const size_t hash = raw.find('#');
  if (question != std::string_view::npos && (hash == std::string_view::npos || hash > question)) {
    const size_t end = raw.find('#', question);
    const std::string_view query =
        raw.substr(question + 1, end == std::string_view::npos ? std::string_view::npos
                                                               : end - question - 1);
    if (std::optional<std::string> url = _form_value(query, "url")) return *url;
  }
  const size_t at = raw.find("url=");
  if (at == std::string_view::npos) return std::string(raw);
  const std::string_view rest = raw.substr(at + 4);
  return sys::percent_decode(rest.substr(0, rest.find('&')), false);
}

std::string chrome_active_url() {
  if constexpr (sys::kPlatform == sys::Platform::macos) {
    const std::vector<std::string> argv{"osascript", "-e", std::string(CHROME_URL_SCRIPT)};
    const sys::CaptureResult run = sys::run_capture(argv, {});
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

namespace {

resolve::ResolveResult _open_request(const Request& request, const OnResolved& on_resolved) {
  std::string url = unwrap_protocol_url(sys::trim(request.url.value_or("")));
  if (url.empty()) url = chrome_active_url();
  if (url.empty()) {
    throw VantrelError(errors::S12_NO_URL,
                       "URL が空です。Drive のタブで実行するか URL を渡してください。");
  }
  const urlparse::ParsedDriveUrl parsed = urlparse::parse_drive_url(url);
  if (!parsed.is_drive_host) {
    throw VantrelError(errors::S1_NOT_DRIVE_URL,
                       "このタブは Google Drive / Docs の URL ではありません。");
  }
  if (!parsed.is_openable()) {
    throw VantrelError(errors::S1_NOT_DRIVE_URL,
                       "フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。");
  }
  resolve::ResolveResult result = resolve::resolve_parsed(parsed, request.fallback_parent);
  if (on_resolved) on_resolved(result);
  if (request.print_only || request.open == "none") return result;
  if (request.open == "files" || request.open == "both") {
    openers::open_file_manager(result.path, request.detach);
  }
  if (request.open == "terminal" || request.open == "both") {
    openers::open_terminal(result.path, request.show_promo, request.detach);
  }
  return result;
}

// Prints the path and shows the notification of a success.
int _report(const Options& options, const resolve::ResolveResult& result) {
  sys::write_line_stdout(result.path);
  if (options.print_only || options.open == "none") return 0;
  if (!options.no_notify && !options.quiet) {
    const std::string message = result.source == resolve::SOURCE_PARENT_FALLBACK
                                    ? "未同期のため親を開きました: " + result.path
                                    : result.path;
    openers::notify("Vantrel", message);
  }
  return 0;
}

// `--web PATH`: the address on standard output, or the failure on standard error; nothing is
// opened or notified.
int _print_web_address(const std::string& path) {
  try {
    sys::write_line_stdout(resolve::web_address(path));
    return 0;
  } catch (const VantrelError& error) {
    sys::write_line_stderr("[" + error.code() + "] " + error.message());
  } catch (const std::exception& error) {
    sys::write_line_stderr(std::string(kProgram) + ": " + error.what());
  }
  return 1;
}

}  // namespace

Outcome open_request(const Request& request, const OnResolved& on_resolved) {
  try {
    return Outcome{_open_request(request, on_resolved), std::nullopt};
  } catch (const VantrelError& error) {
    return Outcome{std::nullopt, error};
  }
}

int main(const std::vector<std::string>& args) {
  sys::prepare_output();
  const Parser parser = build_parser();
  const ParseOutcome outcome = parser.parse(args);
  if (outcome.kind == ParseOutcome::Kind::help) {
    sys::write_line_stdout(parser.help());
    return 0;
  }
  if (outcome.kind == ParseOutcome::Kind::usage_error) {
    sys::write_line_stderr(parser.usage());
    sys::write_line_stderr(std::string(kProgram) + ": error: " + outcome.error);
    return 2;
  }
  const Options& options = outcome.options;
  if (options.web) return _print_web_address(*options.web);
  if (options.quiet) sys::set_env("VANTREL_QUIET", _quiet_value());

  Request request;
  request.url = options.url;
  request.open = options.open;
  request.print_only = options.print_only;
  request.fallback_parent = !options.no_fallback_parent;
  request.show_promo = !options.no_promo;
  const OnResolved print_note = [&](const resolve::ResolveResult& result) {
    if (result.note && !result.note->empty() && !options.quiet) {
      sys::write_line_stderr("[note] " + *result.note);
    }
  };
  try {
    const Outcome outcome = open_request(request, print_note);
    if (outcome.result) return _report(options, *outcome.result);
    const VantrelError& error = *outcome.error;
    if (!options.no_notify && !options.quiet) openers::notify("Vantrel", error.message());
    sys::write_line_stderr("[" + error.code() + "] " + error.message());
    return 1;
  } catch (const std::exception& error) {
    sys::write_line_stderr(std::string(kProgram) + ": " + error.what());
    return 1;
  } catch (...) {
    sys::write_line_stderr(std::string(kProgram) + ": 予期しないエラーが発生しました");
    return 1;
  }
}

}  // namespace vantrel::cli

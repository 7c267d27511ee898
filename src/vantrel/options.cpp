#include "vantrel/options.h"

#include <getopt.h>

#include <algorithm>

#include "vantrel/urlparse.h"

namespace vantrel::cli {

namespace {

enum class Field {
  help,
  open,
  print_only,
  no_fallback_parent,
  no_notify,
  no_promo,
  quiet,
  verbose,
  web,
  copy,
  paste,
  doctor
};

// One row of the option table; usage, help and getopt's table are all made from it.
struct OptionSpec {
  std::string_view name;  // without the leading "--"
  Field field;
  bool takes_value;
  std::string_view help;
  char short_name = 0;  // the one-letter form, without the "-"; 0 for none
};

constexpr OptionSpec kOptions[] = {
    {"help", Field::help, false, "このヘルプを表示して終了します", 'h'},
    {"open", Field::open, true,
     "files=Finder/Explorer（既定）, terminal=ターミナル, both=両方, none=開かない"},
    {"print-only", Field::print_only, false, "解決したパスだけ表示"},
    {"no-fallback-parent", Field::no_fallback_parent, false,
     "未同期時に存在する親フォルダへフォールバックしない（S4）"},
    {"no-notify", Field::no_notify, false, "通知を出さない"},
    {"no-promo", Field::no_promo, false, "ターミナルの2行リンクを出さない"},
    {"quiet", Field::quiet, false, "通知もプロモも出さない（VANTREL_QUIET=1 と同じ）"},
    {"verbose", Field::verbose, false, "解決の各段階を標準エラーに表示（不具合の報告用）", 'v'},
    {"web", Field::web, true,
     "ローカルのファイル/フォルダの Drive の URL を表示（何も開かない。複数可）"},
    {"copy", Field::copy, false, "結果（パス、--web では URL）をクリップボードにもコピー"},
    {"paste", Field::paste, false, "URL をクリップボードから読む（最初の Drive の URL）"},
    {"doctor", Field::doctor, false,
     "設定を確かめ、足りないものと対処を表示（何も開かない。不具合の報告に貼り付けてください）"},
};

constexpr std::string_view kWebMetavar = "PATH";

std::string _choices_text() { return "{" + run::open_mode_list(",") + "}"; }

std::string _url_help() {
  return std::string(urlparse::DRIVE_HOSTS[0]) + " / " + std::string(urlparse::DRIVE_HOSTS[1]) +
         " の URL";
}

// What an option's value is shown as in the usage and the help.
std::string _value_text(const OptionSpec& spec) {
  return spec.field == Field::web ? std::string(kWebMetavar) : _choices_text();
}

std::string _option_label(const OptionSpec& spec) {
  std::string label = "--" + std::string(spec.name);
  if (spec.short_name != 0) label = "-" + std::string(1, spec.short_name) + ", " + label;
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
  const std::string_view name = arg.substr(
      2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
  const std::vector<const OptionSpec*> found = _matching(name);
  if (found.size() > 1) {
    std::string names;
    for (const OptionSpec* spec : found)
      names += (names.empty() ? "--" : ", --") + std::string(spec->name);
    return "オプション --" + std::string(name) + " はあいまいです（" + names + "）";
  }
  if (found.size() == 1 && !found.front()->takes_value) {
    return "オプション --" + std::string(found.front()->name) + " は値を取りません";
  }
  return "不明なオプションです: " + std::string(arg);
}

}  // namespace

ParseOutcome Parser::parse(const std::vector<std::string>& args) const {
  ParseOutcome outcome;
  std::vector<option> long_options;
  for (const OptionSpec& spec : kOptions) {
    long_options.push_back(option{spec.name.data(),
                                  spec.takes_value ? required_argument : no_argument, nullptr,
                                  static_cast<int>(spec.field) + 256});
  }
  long_options.push_back(option{nullptr, 0, nullptr, 0});

  std::vector<std::string> storage{std::string(PROGRAM_NAME)};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  bool open_given = false;
  std::vector<std::string> positional;
  const auto fail = [&](std::string message) {
    outcome.kind = ParseOutcome::Kind::usage_error;
    outcome.error = std::move(message);
    return outcome;
  };

  // "-" first: arguments that are no options come back in order as code 1; ":" next:
  // a missing value is told apart from an unknown option. optind 0 resets the parser.
  std::string short_options = "-:";
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name != 0) short_options += spec.short_name;
  }
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(storage.size());
  for (;;) {
    int code = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (code == -1) break;
    // A one-letter option stands for its long one.
    for (const OptionSpec& spec : kOptions) {
      if (spec.short_name != 0 && code == spec.short_name) {
        code = static_cast<int>(spec.field) + 256;
      }
    }
    if (code == 1) {
      positional.emplace_back(optarg);
      continue;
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
        const std::optional<run::OpenMode> mode = run::open_mode_named(value);
        if (!mode) {
          return fail("引数 --open の値が不正です: '" + value + "'（" + _choices_text() +
                      " から選んでください）");
        }
        outcome.options.open = *mode;
        break;
      }
      case Field::print_only:
        outcome.options.print_only = true;
        break;
      case Field::no_fallback_parent:
        outcome.options.no_fallback_parent = true;
        break;
      case Field::no_notify:
        outcome.options.no_notify = true;
        break;
      case Field::no_promo:
        outcome.options.no_promo = true;
        break;
      case Field::quiet:
        outcome.options.quiet = true;
        break;
      case Field::verbose:
        outcome.options.verbose = true;
        break;
      case Field::web:
        outcome.options.web.emplace_back(optarg);
        break;
      case Field::copy:
        outcome.options.copy = true;
        break;
      case Field::paste:
        outcome.options.paste = true;
        break;
      case Field::doctor:
        outcome.options.doctor = true;
        break;
    }
    if (static_cast<Field>(code - 256) == Field::open) open_given = true;
  }
  // Whatever follows "--" is positional.
  for (int i = optind; i < argc; ++i) positional.push_back(storage[static_cast<size_t>(i)]);
  Options& options = outcome.options;
  // --doctor checks the setup alone.
  if (options.doctor && !options.web.empty())
    return fail("--doctor と --web は同時に指定できません");
  // --web reads local paths, every argument one, and opens nothing.
  if (!options.web.empty()) {
    if (open_given) return fail("--web は --open と同時に指定できません");
    if (options.paste) return fail("--web は --paste と同時に指定できません");
    options.web.insert(options.web.end(), positional.begin(), positional.end());
    return outcome;
  }
  if (positional.size() > 1) return fail("余分な引数があります: " + positional[1]);
  if (!positional.empty()) options.url = positional.front();
  if (options.paste && options.url) {
    return fail("--paste と URL は同時に指定できません: " + *options.url);
  }
  if (options.doctor && options.url) {
    return fail("--doctor と URL は同時に指定できません: " + *options.url);
  }
  return outcome;
}

std::string Parser::usage() const {
  std::string line = "usage: " + std::string(PROGRAM_NAME);
  for (const OptionSpec& spec : kOptions) {
    line += spec.short_name != 0 ? " [-" + std::string(1, spec.short_name) + "]"
                                 : " [--" + std::string(spec.name) +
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
  text += "\nファイルマネージャーの右クリックメニュー（man vantrel の「ファイルマネージャー」）:\n"
          "  「Google ドライブのリンクをコピー」 vantrel-link --copy-web -- PATH...\n"
          "  「ブラウザで開く」                 vantrel-link --open-web -- PATH...\n";
  text.pop_back();
  return text;
}

Parser build_parser() { return Parser{}; }

}  // namespace vantrel::cli

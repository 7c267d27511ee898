// The option parser on any argument vector (the input split at NUL bytes): parsing has no
// side effects and no memory of earlier calls, options before the address change nothing
// else, and a vector without options is read as at most one address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "vantrel/options.h"

namespace {

using vantrel::cli::Options;
using vantrel::cli::ParseOutcome;

bool same_options(const Options& a, const Options& b) {
  return a.url == b.url && a.open == b.open && a.print_only == b.print_only &&
         a.no_fallback_parent == b.no_fallback_parent && a.no_notify == b.no_notify &&
         a.no_promo == b.no_promo && a.quiet == b.quiet && a.verbose == b.verbose &&
         a.web == b.web && a.copy == b.copy && a.paste == b.paste && a.doctor == b.doctor;
}

bool same_outcome(const ParseOutcome& a, const ParseOutcome& b) {
  return a.kind == b.kind && a.error == b.error && same_options(a.options, b.options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  if (!input.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t nul = input.find('\0', start);
      args.emplace_back(input.substr(start, nul == std::string_view::npos ? nul : nul - start));
      if (nul == std::string_view::npos || args.size() == 16) break;
      start = nul + 1;
    }
  }

  const vantrel::cli::Parser parser = vantrel::cli::build_parser();
  const ParseOutcome first = parser.parse(args);
  FUZZ_CHECK(same_outcome(first, parser.parse(args)), input);

  switch (first.kind) {
    case ParseOutcome::Kind::options: {
      if (first.options.url) {
        bool given = false;
        for (const std::string& arg : args) given = given || arg == *first.options.url;
        FUZZ_CHECK(given, input);
      }
      break;
    }
    case ParseOutcome::Kind::usage_error:
      FUZZ_CHECK(!first.error.empty(), input);
      break;
    case ParseOutcome::Kind::help:
      break;
  }

  bool any_option = false;
  for (const std::string& arg : args) any_option = any_option || (arg.size() > 1 && arg[0] == '-');
  if (!any_option) {
    if (args.size() <= 1) {
      FUZZ_CHECK(first.kind == ParseOutcome::Kind::options, input);
      FUZZ_CHECK(args.empty() ? !first.options.url : first.options.url == args[0], input);
    } else {
      FUZZ_CHECK(first.kind == ParseOutcome::Kind::usage_error, input);
    }
  }

  std::vector<std::string> with_flag{"--no-promo", "--open=none"};
  with_flag.insert(with_flag.end(), args.begin(), args.end());
  const ParseOutcome flagged = parser.parse(with_flag);
  if (first.kind == ParseOutcome::Kind::options && !first.options.web.empty()) {
    // --web takes no --open: the one put in front makes the vector a usage error.
    FUZZ_CHECK(flagged.kind == ParseOutcome::Kind::usage_error, input);
    return 0;
  }
  FUZZ_CHECK(flagged.kind == first.kind, input);
  if (first.kind == ParseOutcome::Kind::options) {
    Options expected = first.options;
    expected.no_promo = true;
    // A later --open in the vector wins over the one put in front; its value is not
    // compared then.
    bool later_open = false;
    for (const std::string& arg : args) later_open = later_open || arg.starts_with("--o");
    expected.open = later_open ? flagged.options.open : vantrel::run::OpenMode::none;
    FUZZ_CHECK(same_options(flagged.options, expected), input);
  }
  return 0;
}

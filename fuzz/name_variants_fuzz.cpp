// Name variants and the joining of names on any bytes (names split at line feeds, the first
// line being the root, which does not exist): the name as written comes first, no variant
// repeats, every variant has the same normal forms as the name, and with nothing on disk the
// joined paths are the names as written, the last name in each of its forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"

namespace {

bool is_valid_utf8(std::string_view s) { return vantrel::sys::utf8_sanitize(s) == s; }

bool unique(const std::vector<std::string>& items) {
  return std::set<std::string>(items.begin(), items.end()).size() == items.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::resolve::_joinpath_variants;
  using vantrel::resolve::_norm_variants;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> variants = _norm_variants(input);
  FUZZ_CHECK(!variants.empty() && variants.size() <= 3 && variants[0] == input, input);
  FUZZ_CHECK(unique(variants), input);
  if (is_valid_utf8(input)) {
    const std::string nfc = vantrel::sys::to_nfc(input);
    const std::string nfd = vantrel::sys::to_nfd(input);
    FUZZ_CHECK(std::count(variants.begin(), variants.end(), nfc) == 1, input);
    FUZZ_CHECK(std::count(variants.begin(), variants.end(), nfd) == 1, input);
    for (const std::string& variant : variants) {
      FUZZ_CHECK(vantrel::sys::to_nfc(variant) == nfc && vantrel::sys::to_nfd(variant) == nfd,
                 input);
    }
  }

  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = input.find('\n', start);
    lines.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos || lines.size() == 12) break;
    start = end + 1;
  }
  // Below a folder that does not exist: each level of the path must exist to be walked.
  const std::string root = "/vantrel-fuzz-missing/" + lines[0];
  const std::vector<std::string> parts(lines.begin() + 1, lines.end());
  const std::vector<std::string> joined = _joinpath_variants(root, parts);
  FUZZ_CHECK(!joined.empty() && joined.size() <= 3 && unique(joined), input);

  std::string as_written = root;
  bool plain_names = true;
  for (const std::string& part : parts) {
    as_written = vantrel::sys::join(as_written, part);
    plain_names = plain_names && !part.empty() && part.find('/') == std::string::npos;
  }
  FUZZ_CHECK(joined[0] == as_written, input);
  if (plain_names) {
    // Names without separators cannot make two joins meet. Below the missing root, a single
    // name gives one path per form; a longer chain's first folder is already missing, and
    // below a missing folder only the names as written follow: the one path as written.
    FUZZ_CHECK(joined.size() == (parts.size() == 1 ? _norm_variants(parts.front()).size() : 1),
               input);
    for (const std::string& path : joined) {
      FUZZ_CHECK(path.starts_with(root), input);
      FUZZ_CHECK(vantrel::sys::components(path).size() ==
                     vantrel::sys::components(root).size() + parts.size(),
                 input);
    }
  }
  return 0;
}

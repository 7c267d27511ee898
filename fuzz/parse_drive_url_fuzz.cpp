// parse_drive_url on any bytes: never fails; a present item id is a non-empty run of id
// characters that stands in the address right after one of the seven lead texts (the Docs
// editors' four with an optional account number, "u/" and digits and "/", before "d/"), and it
// is the leftmost such run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "vantrel/sys/text.h"
#include "vantrel/urlparse.h"

namespace {

constexpr std::array<std::string_view, 4> kLeads = {"/folders/", "/file/d/", "?id=", "&id="};
// The Docs editors' kinds: the kind, then "u/N/" or nothing, then "d/".
constexpr std::array<std::string_view, 4> kDocsKinds = {"/document/", "/spreadsheets/",
                                                        "/presentation/", "/forms/"};

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Where the id begins when one of the lead texts stands at `pos`; no value when none does.
std::optional<size_t> id_start(std::string_view text, size_t pos) {
  for (std::string_view lead : kLeads) {
    if (text.substr(pos, lead.size()) == lead) return pos + lead.size();
  }
  for (std::string_view kind : kDocsKinds) {
    if (text.substr(pos, kind.size()) != kind) continue;
    size_t at = pos + kind.size();
    if (text.substr(at, 2) == "u/") {
      size_t digits = at + 2;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
      if (digits == at + 2 || text.substr(digits, 1) != "/") return std::nullopt;
      at = digits + 1;
    }
    if (text.substr(at, 2) == "d/") return at + 2;
  }
  return std::nullopt;
}

// The id the leftmost lead text followed by at least one id character carries, found by a
// plain scan.
std::optional<std::string> leftmost_id(std::string_view text) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const std::optional<size_t> start = id_start(text, pos);
    if (!start) continue;
    size_t end = *start;
    while (end < text.size() && is_id_char(text[end])) ++end;
    if (end > *start) return std::string(text.substr(*start, end - *start));
  }
  return std::nullopt;
}

void check(std::string_view input) {
  const vantrel::urlparse::ParsedDriveUrl parsed = vantrel::urlparse::parse_drive_url(input);
  FUZZ_CHECK(parsed.raw == vantrel::sys::trim(input), input);
  if (!parsed.is_drive_host) FUZZ_CHECK(!parsed.item_id && !parsed.is_my_drive_root, input);
  if (parsed.is_my_drive_root) FUZZ_CHECK(!parsed.item_id, input);
  if (parsed.item_id) {
    FUZZ_CHECK(!parsed.item_id->empty(), input);
    for (char c : *parsed.item_id) FUZZ_CHECK(is_id_char(c), input);
  }
  if (parsed.is_drive_host && !parsed.is_my_drive_root) {
    FUZZ_CHECK(parsed.item_id == leftmost_id(parsed.raw), input);
  }
  FUZZ_CHECK(
      parsed.is_openable() == (parsed.is_drive_host && (parsed.is_my_drive_root || parsed.item_id)),
      input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // The same bytes as the path of a Drive address, so that most inputs reach the id search.
  check("https://drive.google.com/" + std::string(input));
  return 0;
}

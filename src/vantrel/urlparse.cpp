#define PCRE2_CODE_UNIT_WIDTH 8
#include "vantrel/urlparse.h"

#include <pcre2.h>

#include <memory>

#include "vantrel/sys/text.h"

namespace vantrel::urlparse {

namespace {

bool _is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool _is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A compiled pattern, built once on first use and kept for the run. Not JIT-compiled: a run
// matches each pattern once against a short address, and the JIT's compiling (and its page of
// executable memory) cost more than the interpreter's match.
class Pattern {
 public:
  Pattern(std::string_view pattern, uint32_t options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                          &error, &offset, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, UINT32_MAX);
  }
  ~Pattern() {
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The first non-empty capture group of the leftmost match; "" when a match has none, no
  // value when nothing matches. `group` gets that group's number (0 when there is none).
  std::optional<std::string> search(std::string_view subject, int* group_found = nullptr) const {
    if (code_ == nullptr) return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), 0, 0, data.get(), context_);
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    for (int group = 1; group < rc; ++group) {
      const PCRE2_SIZE begin = ov[2 * group], end = ov[2 * group + 1];
      if (begin != PCRE2_UNSET && end > begin) {
        if (group_found != nullptr) *group_found = group;
        return std::string(subject.substr(begin, end - begin));
      }
    }
    if (group_found != nullptr) *group_found = 0;
    return std::string();
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_context* context_ = nullptr;
};

const Pattern& _my_drive_pattern() {
  // Unicode mode so that \d and letter case follow Unicode rules, as the pattern reads.
  static const Pattern pattern(MY_DRIVE_RE, PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP);
  return pattern;
}

const Pattern& _folder_pattern() {
  // Byte mode: the id classes are ASCII, and the address may hold any bytes.
  static const Pattern pattern(FOLDER_RE, 0);
  return pattern;
}

bool _path_names_my_drive(std::string_view path) {
  if (_my_drive_pattern().search(sys::utf8_sanitize(path))) return true;
  std::string_view stripped = path;
  while (!stripped.empty() && stripped.back() == '/') stripped.remove_suffix(1);
  return stripped.ends_with("/drive");
}

}  // namespace

std::optional<SplitUrl> split_url(std::string_view url) {
  SplitUrl out;
  std::string_view rest = url;
  if (const size_t colon = rest.find(':');
      colon != std::string_view::npos && colon > 0 && _is_ascii_letter(rest[0])) {
    const std::string_view scheme = rest.substr(0, colon);
    bool ok = true;
    for (char c : scheme) ok = ok && _is_scheme_char(c);
    if (ok) {
      out.scheme = sys::ascii_lower(scheme);
      rest.remove_prefix(colon + 1);
    }
  }
  if (rest.starts_with("//")) {
    size_t end = rest.find_first_of("/?#", 2);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view netloc = rest.substr(2, end - 2);
    const bool open = netloc.find('[') != std::string_view::npos;
    const bool close = netloc.find(']') != std::string_view::npos;
    if (open != close) return std::nullopt;
    out.netloc = std::string(netloc);
    rest.remove_prefix(end);
  }
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    out.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    out.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (out.scheme.empty() || out.scheme == "http" || out.scheme == "https") {
    const size_t slash = rest.rfind('/');
    const size_t semi = rest.find(';', slash == std::string_view::npos ? 0 : slash);
    if (semi != std::string_view::npos) rest = rest.substr(0, semi);
  }
  out.path = std::string(rest);
  return out;
}

ParsedDriveUrl parse_drive_url(std::optional<std::string_view> url) {
  ParsedDriveUrl parsed;
  parsed.raw = std::string(sys::trim(url.value_or("")));
  const std::optional<SplitUrl> parts = split_url(parsed.raw);
  if (!parts) return parsed;

  const std::string host = sys::ascii_lower(parts->netloc.value_or(""));
  bool on_drive_host = false;
  for (std::string_view drive_host : DRIVE_HOSTS) {
    on_drive_host = on_drive_host || host.find(drive_host) != std::string::npos;
  }
  if (!on_drive_host) return parsed;

  parsed.is_drive_host = true;
  if (_path_names_my_drive(parts->path)) {
    parsed.is_my_drive_root = true;
    return parsed;
  }
  if (std::optional<std::string> id = _folder_pattern().search(parsed.raw); id && !id->empty()) {
    parsed.item_id = std::move(id);
  }
  return parsed;
}

namespace {

// The value of the first pair named `name` in a query, as written; no value when none.
std::optional<std::string> _query_value(std::string_view query, std::string_view name) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The account number of a path holding "/u/N/" (or ending in "/u/N").
std::optional<std::string> _path_account(std::string_view path) {
  for (size_t at = path.find("/u/"); at != std::string_view::npos; at = path.find("/u/", at + 1)) {
    const size_t begin = at + 3;
    size_t end = begin;
    while (end < path.size() && path[end] >= '0' && path[end] <= '9') ++end;
    if (end > begin && (end == path.size() || path[end] == '/')) {
      return std::string(path.substr(begin, end - begin));
    }
  }
  return std::nullopt;
}

}  // namespace

AddressDetails address_details(const ParsedDriveUrl& parsed) {
  AddressDetails details;
  if (!parsed.is_drive_host) return details;
  if (parsed.is_my_drive_root) {
    details.kind = AddressKind::my_drive;
  } else if (parsed.item_id) {
    int group = 0;
    static_cast<void>(_folder_pattern().search(parsed.raw, &group));
    if (group > 0) details.kind = static_cast<AddressKind>(group + 1);
  }
  if (const std::optional<SplitUrl> parts = split_url(parsed.raw)) {
    details.resource_key = _query_value(parts->query, "resourcekey");
    details.account = _path_account(parts->path);
    if (!details.account) details.account = _query_value(parts->query, "authuser");
  }
  return details;
}

}  // namespace vantrel::urlparse

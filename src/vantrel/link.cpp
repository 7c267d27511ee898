#include "vantrel/link.h"

#include "vantrel/sys/text.h"
#include "vantrel/urlparse.h"

namespace vantrel::urlparse {

namespace {

// The first non-empty value of `key` in a form-encoded query: "&"-separated pairs, split at
// the first "=", pairs without "=" or with an empty value dropped, "+" read as a blank.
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

}  // namespace

std::string unwrap_protocol_url(std::optional<std::string_view> value) {
  const std::string_view raw = sys::trim(value.value_or(""));
  if (!raw.starts_with(LINK_PREFIX)) return std::string(raw);
  const std::optional<SplitUrl> split = split_url(raw);
  if (!split) return std::string(raw);
  if (std::optional<std::string> url = _form_value(split->query, "url")) return *url;
  // No "url" pair: the text after the first "url=" anywhere, up to the next "&", with "+" kept.
  const size_t at = raw.find("url=");
  if (at == std::string_view::npos) return std::string(raw);
  const std::string_view rest = raw.substr(at + 4);
  return sys::percent_decode(rest.substr(0, rest.find('&')), false);
}

namespace {

constexpr std::string_view kAddressSchemes[] = {"https://", "http://"};
constexpr std::string_view kAddressEnds = "<>\"'`()[]{}|\\^";
constexpr std::string_view kSentenceEnds = ".,;:!?";

bool _ends_address(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte >= 0x7F || kAddressEnds.find(c) != std::string_view::npos;
}

// Whether an address or a link begins at `pos`.
bool _begins_address(std::string_view text, size_t pos) {
  if (text.substr(pos).starts_with(LINK_PREFIX)) return true;
  const std::string rest = sys::ascii_lower(text.substr(pos, 8));
  for (std::string_view scheme : kAddressSchemes) {
    if (rest.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> find_drive_address(std::string_view text) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (!_begins_address(text, pos)) continue;
    size_t end = pos;
    while (end < text.size() && !_ends_address(text[end])) ++end;
    std::string_view candidate = text.substr(pos, end - pos);
    while (!candidate.empty() && kSentenceEnds.find(candidate.back()) != std::string_view::npos) {
      candidate.remove_suffix(1);
    }
    if (parse_drive_url(unwrap_protocol_url(candidate)).is_drive_host) {
      return std::string(candidate);
    }
  }
  return std::nullopt;
}

}  // namespace vantrel::urlparse

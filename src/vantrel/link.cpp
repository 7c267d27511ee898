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

// Whether an address or a link begins at `pos`; constant time.
bool _begins_address(std::string_view text, size_t pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with(LINK_PREFIX)) return true;
  if (rest.empty() || (rest.front() != 'h' && rest.front() != 'H')) return false;
  for (std::string_view scheme : kAddressSchemes) {
    if (rest.size() >= scheme.size() && sys::ascii_lower(rest.substr(0, scheme.size())) == scheme) {
      return true;
    }
  }
  return false;
}

// Whether the host of `address` is exactly one of DRIVE_HOSTS: the network location without
// user information (up to its last "@") and without a port.
bool _on_exact_drive_host(std::string_view address) {
  const std::optional<SplitUrl> parts = split_url(address);
  if (!parts || !parts->netloc) return false;
  std::string_view host = *parts->netloc;
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  const std::string lower = sys::ascii_lower(host);
  for (std::string_view drive_host : DRIVE_HOSTS) {
    if (lower == drive_host) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> find_drive_address(std::string_view text, TextEnd end) {
  // Candidates never overlap, so that each byte is read a bounded number of times: one that
  // holds another's scheme ends there (an address inside another's query is a candidate of
  // its own).
  std::optional<std::string_view> any_item, any_drive;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!_begins_address(text, pos)) {
      ++pos;
      continue;
    }
    size_t stop = pos + 1;
    while (stop < text.size() && !_ends_address(text[stop]) && !_begins_address(text, stop)) {
      ++stop;
    }
    std::string_view candidate = text.substr(pos, stop - pos);
    const bool reaches_cut = end == TextEnd::cut && stop == text.size();
    pos = stop;
    if (reaches_cut) break;
    while (!candidate.empty() && kSentenceEnds.find(candidate.back()) != std::string_view::npos) {
      candidate.remove_suffix(1);
    }
    const std::string address = unwrap_protocol_url(candidate);
    const ParsedDriveUrl parsed = parse_drive_url(address);
    if (!parsed.is_drive_host) continue;
    if (!parsed.is_openable()) {
      if (!any_drive) any_drive = candidate;
      continue;
    }
    if (_on_exact_drive_host(parsed.raw)) return std::string(candidate);
    if (!any_item) any_item = candidate;
  }
  if (any_item) return std::string(*any_item);
  if (any_drive) return std::string(*any_drive);
  return std::nullopt;
}

}  // namespace vantrel::urlparse

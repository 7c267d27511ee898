// unwrap_protocol_url on any bytes, and on links that carry the bytes percent-encoded:
// other text comes back trimmed, a carried address comes back exactly (invalid UTF-8 as
// U+FFFD), and decoding never lengthens the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "vantrel/link.h"
#include "vantrel/sys/text.h"

namespace {

std::string percent_encode_all(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool is_valid_utf8(std::string_view s) { return vantrel::sys::utf8_sanitize(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::urlparse::unwrap_protocol_url;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view trimmed = vantrel::sys::trim(input);

  const std::string out = unwrap_protocol_url(input);
  FUZZ_CHECK(out.size() <= trimmed.size(), input);
  if (!trimmed.starts_with("vantrel:")) FUZZ_CHECK(out == trimmed, input);
  if (is_valid_utf8(input)) FUZZ_CHECK(is_valid_utf8(out), input);

  if (input.empty()) return 0;
  const std::string encoded = percent_encode_all(input);
  const std::string expected = vantrel::sys::utf8_sanitize(input);
  FUZZ_CHECK(unwrap_protocol_url("vantrel://open?url=" + encoded) == expected, input);
  FUZZ_CHECK(unwrap_protocol_url("vantrel://open?x=1&url=&url=" + encoded + "&y=2#z") == expected,
             input);
  FUZZ_CHECK(unwrap_protocol_url("vantrel:url=" + encoded) == expected, input);
  return 0;
}

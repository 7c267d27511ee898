// decode_request and the JSON reader on any bytes: no crash, a request only from valid UTF-8
// JSON with a text url and a known open mode, and an error message whenever there is none.
// Text written by json_string always reads back as the sanitized text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "vantrel/host/protocol.h"
#include "vantrel/json.h"
#include "vantrel/run.h"
#include "vantrel/sys/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::host;
  using namespace vantrel::json;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool valid_utf8 = vantrel::sys::utf8_sanitize(input) == input;

  const DecodedRequest decoded = decode_request(input);
  FUZZ_CHECK(decoded.request.has_value() != !decoded.error.empty(), input);
  if (decoded.request) {
    FUZZ_CHECK(valid_utf8, input);
    const std::optional<JsonValue> document = parse_json(input);
    FUZZ_CHECK(document && document->kind == JsonValue::Kind::object, input);
    // The mode came from its word: the member is one of the four.
    const std::optional<JsonValue> open = document->members.contains("open")
                                              ? std::optional(document->members.at("open"))
                                              : std::nullopt;
    FUZZ_CHECK(open ? vantrel::run::open_mode_named(open->text) == decoded.request->open
                    : decoded.request->open == vantrel::run::OpenMode::files,
               input);
  }
  if (!valid_utf8) FUZZ_CHECK(!parse_json(input), input);

  const std::optional<JsonValue> back = parse_json(json_string(input));
  FUZZ_CHECK(back && back->kind == JsonValue::Kind::string, input);
  FUZZ_CHECK(back->text == vantrel::sys::utf8_sanitize(input), input);
  return 0;
}

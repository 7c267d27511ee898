// The native-messaging protocol of the browser host: one framed request in, one framed answer
// out. A frame is a 32-bit length in this machine's byte order, then that many bytes of UTF-8
// JSON. The JSON reader is strict (RFC 8259, valid UTF-8, bounded nesting) and small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/result.h"

namespace vantrel::host {

/// The longest message either side may send.
inline constexpr size_t MAX_MESSAGE = 1 << 20;
/// The deepest nesting of arrays and objects the reader accepts.
inline constexpr size_t MAX_DEPTH = 64;
/// The code of an answer to a request that could not be read.
inline constexpr std::string_view PROTOCOL_CODE = "protocol";

/// A JSON value as the reader gives it. Numbers keep their text.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  ///< a string's value (UTF-8), or a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
};

/// The one JSON value that `text` holds, white space around it allowed; no value when the
/// text is not valid UTF-8, not JSON, nests deeper than MAX_DEPTH, or an object repeats a key.
std::optional<JsonValue> parse_json(std::string_view text);

/// A JSON string literal for `text`; invalid UTF-8 in it is written as U+FFFD.
std::string json_string(std::string_view text);

/// What the extension asks for.
struct HostRequest {
  std::string url;
  std::string open = "files";
  bool promo = true;
};

/// A request read from a message, or the reason it cannot be (Japanese, for the answer).
struct DecodedRequest {
  std::optional<HostRequest> request;
  std::string error;
};

/// Reads `{"url": text, "open": "files"|"terminal"|"both"|"none", "promo": bool}` from a
/// message's JSON; "open" and "promo" may be missing, other members are ignored.
DecodedRequest decode_request(std::string_view json);

/// The answer to a request that succeeded.
std::string encode_success(const resolve::ResolveResult& result);
/// The answer to a request that failed: a scenario code or PROTOCOL_CODE, and the message.
std::string encode_failure(std::string_view code, std::string_view message);

/// `json` with its length in front.
std::string frame(std::string_view json);

/// Reads up to `size` bytes into `buffer`; fewer only at the end of the input.
using ReadFn = std::function<size_t(char* buffer, size_t size)>;

/// One framed message read through `read`: its bytes, or the reason there are none
/// (Japanese). Reads no further than the message; a declared length over MAX_MESSAGE is
/// refused before its bytes are read.
struct ReadMessage {
  std::optional<std::string> message;
  std::string error;
};
ReadMessage read_message(const ReadFn& read);

}  // namespace vantrel::host

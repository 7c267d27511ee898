// The native-messaging protocol of the browser host: one framed request in, one framed answer
// out. A frame is a 32-bit length in this machine's byte order, then that many bytes of UTF-8
// JSON (read by `json`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/result.h"
#include "vantrel/run.h"

namespace vantrel::host {

/// The longest message either side may send.
inline constexpr size_t MAX_MESSAGE = 1 << 20;
/// The code of an answer to a request that could not be read.
inline constexpr std::string_view PROTOCOL_CODE = "protocol";

/// What a request asks for: to open an address (a request without "type"), or only the
/// host's version ("type": "version"), which tells the extension the host is there.
enum class RequestType { open, version };

/// What the extension asks for. `url`, `open` and `promo` concern `RequestType::open` only.
struct HostRequest {
  RequestType type = RequestType::open;
  std::string url;
  run::OpenMode open = run::OpenMode::files;
  bool promo = true;
};

/// A request read from a message, or the reason it cannot be (Japanese, for the answer).
struct DecodedRequest {
  std::optional<HostRequest> request;
  std::string error;
};

/// Reads `{"url": text, "open": "files"|"terminal"|"both"|"none", "promo": bool}` from a
/// message's JSON; "open" and "promo" may be missing, other members are ignored. With
/// `"type": "version"` the request asks for the version only, and its other members are
/// ignored; any other "type" is refused.
DecodedRequest decode_request(std::string_view json);

/// The answer to a request that succeeded.
std::string encode_success(const resolve::ResolveResult& result);
/// The answer to a version request: `{"ok": true, "version": version}`.
std::string encode_version(std::string_view version);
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

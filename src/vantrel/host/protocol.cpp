#include "vantrel/host/protocol.h"

#include <cstring>

#include "vantrel/json.h"
#include "vantrel/sys/text.h"

namespace vantrel::host {

namespace {

using json::json_string;
using json::JsonValue;
using json::parse_json;

constexpr std::string_view kTooLong = "メッセージが長すぎます（上限 1 MiB）。";
constexpr std::string_view kCutShort = "メッセージが途中で終わっています。";
constexpr std::string_view kNotUtf8 = "メッセージが UTF-8 ではありません。";
constexpr std::string_view kNotJson = "メッセージが正しい JSON ではありません。";
constexpr std::string_view kNotObject = "メッセージは JSON オブジェクトである必要があります。";
constexpr std::string_view kNoUrl = "url（文字列）がありません。";
constexpr std::string_view kBadPromo = "promo は true か false である必要があります。";
constexpr std::string_view kBadType = "type は version だけを指定できます。";

const JsonValue* _member(const JsonValue& object, const std::string& name) {
  const auto found = object.members.find(name);
  return found == object.members.end() ? nullptr : &found->second;
}

}  // namespace

DecodedRequest decode_request(std::string_view json) {
  const auto fail = [](std::string message) {
    return DecodedRequest{std::nullopt, std::move(message)};
  };
  if (!sys::is_valid_utf8(json)) return fail(std::string(kNotUtf8));
  const std::optional<JsonValue> document = parse_json(json);
  if (!document) return fail(std::string(kNotJson));
  if (document->kind != JsonValue::Kind::object) return fail(std::string(kNotObject));

  HostRequest request;
  if (const JsonValue* type = _member(*document, "type")) {
    if (type->kind != JsonValue::Kind::string || type->text != "version") {
      return fail(std::string(kBadType));
    }
    request.type = RequestType::version;
    return DecodedRequest{std::move(request), {}};
  }
  const JsonValue* url = _member(*document, "url");
  if (url == nullptr || url->kind != JsonValue::Kind::string) return fail(std::string(kNoUrl));
  request.url = url->text;
  if (const JsonValue* open = _member(*document, "open")) {
    const std::optional<run::OpenMode> mode =
        open->kind == JsonValue::Kind::string ? run::open_mode_named(open->text) : std::nullopt;
    if (!mode) {
      return fail("open の値が不正です（" + run::open_mode_list(", ") + " から選んでください）。");
    }
    request.open = *mode;
  }
  if (const JsonValue* promo = _member(*document, "promo")) {
    if (promo->kind != JsonValue::Kind::boolean) return fail(std::string(kBadPromo));
    request.promo = promo->boolean;
  }
  return DecodedRequest{std::move(request), {}};
}

std::string encode_success(const resolve::ResolveResult& result) {
  const bool has_note = result.note && !result.note->empty();
  return "{\"ok\": true, \"path\": " + json_string(result.path) +
         ", \"note\": " + (has_note ? json_string(*result.note) : "null") +
         ", \"source\": " + json_string(result.source) + "}";
}

std::string encode_version(std::string_view version) {
  return "{\"ok\": true, \"version\": " + json_string(version) + "}";
}

std::string encode_failure(std::string_view code, std::string_view message) {
  return "{\"ok\": false, \"code\": " + json_string(code) +
         ", \"message\": " + json_string(message) + "}";
}

std::string frame(std::string_view json) {
  const auto length = static_cast<uint32_t>(json.size());
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  out.append(json);
  return out;
}

ReadMessage read_message(const ReadFn& read) {
  const auto fill = [&](char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
      const size_t n = read(buffer + got, size - got);
      if (n == 0) break;
      got += n;
    }
    return got;
  };
  uint32_t length = 0;
  char header[sizeof length];
  if (fill(header, sizeof header) != sizeof header) return {std::nullopt, std::string(kCutShort)};
  std::memcpy(&length, header, sizeof length);
  if (length > MAX_MESSAGE) return {std::nullopt, std::string(kTooLong)};
  std::string message(length, '\0');
  if (fill(message.data(), length) != length) return {std::nullopt, std::string(kCutShort)};
  return {std::move(message), {}};
}

}  // namespace vantrel::host

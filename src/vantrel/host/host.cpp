#include "vantrel/host/host.h"

#include <exception>
#include <optional>
#include <string>

#include "vantrel/errors.h"
#include "vantrel/host/protocol.h"
#include "vantrel/link.h"
#include "vantrel/run.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/stdio.h"

namespace vantrel::host {

namespace {

constexpr std::string_view kProgram = "vantrel-browser-host";
constexpr std::string_view kEmptyUrl =
    "url が空です。開く Google Drive / Docs のページの URL を渡してください。";

// Writes the answer; false when it could not be. A failure other than a broken pipe (the
// browser gone, which hears nothing either way) is also reported on standard error.
bool _answer(const std::string& json) {
  const std::optional<sys::WriteError> failed = sys::write_stdout(frame(json));
  if (!failed) return true;
  if (!failed->broken_pipe) {
    sys::write_line_stderr(std::string(kProgram) + ": " + std::string(errors::STDOUT_WRITE_FAILED) +
                           failed->reason);
  }
  return false;
}

int _run() {
  const ReadMessage message = read_message(sys::read_stdin);
  if (!message.message) {
    _answer(encode_failure(PROTOCOL_CODE, message.error));
    return 1;
  }
  const DecodedRequest decoded = decode_request(*message.message);
  if (!decoded.request) {
    _answer(encode_failure(PROTOCOL_CODE, decoded.error));
    return 1;
  }
  if (decoded.request->type == RequestType::version) {
    return _answer(encode_version(VANTREL_VERSION)) ? 0 : 1;
  }
  // The address comes from the request alone: a browser host never asks a browser for a tab.
  run::Request request;
  request.address = urlparse::unwrap_protocol_url(decoded.request->url);
  if (request.address.empty()) {
    _answer(encode_failure(PROTOCOL_CODE, kEmptyUrl));
    return 1;
  }
  request.open = decoded.request->open;
  request.show_promo = decoded.request->promo;
  request.detach = true;
  const run::Outcome outcome = run::open_address(request);
  if (outcome.error) {
    _answer(encode_failure(outcome.error->code(), outcome.error->message()));
    return 1;
  }
  return _answer(encode_success(*outcome.result)) ? 0 : 1;
}

}  // namespace

int main(const std::vector<std::string>& /*args*/) {
  sys::prepare_binary_stdio();
  try {
    return _run();
  } catch (const std::exception& error) {
    sys::write_line_stderr(std::string(kProgram) + ": " + error.what());
  } catch (...) {
    sys::write_line_stderr(std::string(kProgram) + ": 予期しないエラーが発生しました");
  }
  return 1;
}

}  // namespace vantrel::host

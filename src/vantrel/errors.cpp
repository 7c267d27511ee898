#include "vantrel/errors.h"

namespace vantrel::errors {

namespace {

constexpr std::string_view kExitedWith = " が終了コード ";
constexpr std::string_view kExitedEnd = " で終わりました";
constexpr std::string_view kRanPast = " が ";
constexpr std::string_view kRanPastEnd = " 秒以内に終わりませんでした";

}  // namespace

std::string program_exited(std::string_view program, int status) {
  return std::string(program) + std::string(kExitedWith) + std::to_string(status) +
         std::string(kExitedEnd);
}

std::string program_timed_out(std::string_view program, int seconds) {
  return std::string(program) + std::string(kRanPast) + std::to_string(seconds) +
         std::string(kRanPastEnd);
}

VantrelError::VantrelError(std::string_view code, std::string message)
    : std::runtime_error(message), code_(code), message_(std::move(message)) {}

}  // namespace vantrel::errors

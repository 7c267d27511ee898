// The failure that carries a problem to the user, and its scenario codes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel::errors {

inline constexpr std::string_view S1_NOT_DRIVE_URL = "S1";
inline constexpr std::string_view S2_DRIVE_NOT_MOUNTED = "S2";
inline constexpr std::string_view S3_AMBIGUOUS_ACCOUNT = "S3";
inline constexpr std::string_view S4_NOT_SYNCED = "S4";
inline constexpr std::string_view S5_SHARED_SHORTCUT = "S5";
inline constexpr std::string_view S6_FILE_PARENT = "S6";
inline constexpr std::string_view S7_MY_DRIVE = "S7";
inline constexpr std::string_view S8_TOMBSTONE = "S8";
inline constexpr std::string_view S9_DB_ERROR = "S9";
inline constexpr std::string_view S10_PATH_NORMALIZE = "S10";
inline constexpr std::string_view S11_TIMEOUT = "S11";
inline constexpr std::string_view S12_NO_URL = "S12";
inline constexpr std::string_view S13_PROTOCOL = "S13";
inline constexpr std::string_view S14_OFFLINE_OK = "S14";

/// The start of the line that reports a failed write on standard output, a failure of the
/// system rather than of the run: the system's reason follows it.
inline constexpr std::string_view STDOUT_WRITE_FAILED = "標準出力に書き込めませんでした: ";

/// How a message names a program's run that failed, to be followed by more or by nothing:
/// "xclip が終了コード 1 で終わりました" (the status as the process layer gives it).
std::string program_exited(std::string_view program, int status);

/// "xclip が 5 秒以内に終わりませんでした".
std::string program_timed_out(std::string_view program, int seconds);

/// A failure meant for the user: a scenario code ("S1".."S14") and a Japanese message.
/// Its what() is the message alone. The only exception the tool throws on purpose.
class VantrelError : public std::runtime_error {
 public:
  VantrelError(std::string_view code, std::string message);

  const std::string& code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string code_;
  std::string message_;
};

}  // namespace vantrel::errors

// Raw bytes on standard input and output, for programs that speak a binary protocol there.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "vantrel/sys/output.h"

namespace vantrel::sys {

/// Puts standard input and output into binary mode (Windows: no line-end or end-of-file
/// translation) and makes a broken pipe a failed write instead of a signal. Call once at start.
void prepare_binary_stdio();

/// Reads up to `size` bytes of standard input; fewer only at its end (or on a read error).
size_t read_stdin(char* buffer, size_t size);

/// Writes all of `bytes` to standard output; the failure when it cannot (a broken pipe among
/// them, marked as such), no value once everything is written.
[[nodiscard]] std::optional<WriteError> write_stdout(std::string_view bytes);

}  // namespace vantrel::sys

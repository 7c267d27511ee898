// A property check for the fuzz targets: on failure it names the property and the input,
// then aborts so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vantrel::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view input, const char* file,
                              int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\ninput (%zu bytes): ", file, line, what,
               input.size());
  for (unsigned char c : input) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace vantrel::fuzz

#define FUZZ_CHECK(cond, input)                                             \
  do {                                                                      \
    if (!(cond)) ::vantrel::fuzz::fail(#cond, (input), __FILE__, __LINE__); \
  } while (0)

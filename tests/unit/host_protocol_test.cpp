#include <gtest/gtest.h>

#include <string>

#include "vantrel/host/protocol.h"

namespace vantrel::host {
namespace {

TEST(HostProtocol, FramesCarryTheirLengthInFront) {
  const std::string json = encode_failure("S4", "見つかりません");
  const std::string framed = frame(json);
  size_t offset = 0;
  const ReadMessage read = read_message([&](char* buffer, size_t size) {
    // One byte at a time, as a pipe may hand them over.
    if (offset == framed.size() || size == 0) return size_t{0};
    buffer[0] = framed[offset++];
    return size_t{1};
  });
  ASSERT_TRUE(read.message.has_value()) << read.error;
  EXPECT_EQ(*read.message, json);
  EXPECT_EQ(offset, framed.size());
}

}  // namespace
}  // namespace vantrel::host

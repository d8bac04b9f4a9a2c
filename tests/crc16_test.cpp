/*
 * Checks Crc16 against two fixed results and, over random data of many lengths, against a slow
 * bit-by-bit model that returns the full 32-bit register.
 */
#include "base/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace quorvane {
namespace {

// The register exactly as the bit rule defines it, one bit at a time.
std::uint32_t BitwiseCrc16(std::span<const std::uint8_t> bytes) {
  std::uint32_t r = 0xFFFF;
  std::uint32_t d = 0;
  for (std::size_t i = 0; i < 8 * bytes.size(); ++i) {
    if (i % 8 == 0) d = static_cast<std::uint32_t>(bytes[i / 8]) << 8;
    const std::uint32_t t = d ^ r;
    // Never masked to 16 bits: what leaves bit 15 stays in the upper half, so the result ends with
    // the last 16 bits shifted out above the CRC.
    r <<= 1;
    d <<= 1;
    if (t & 0x8000u) r ^= 0x1021u;
  }
  return r;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc16, KnownValues) {
  // The low half, 0x29B1, is the usual CRC-16 check value for polynomial 0x1021 starting at
  // 0xFFFF.
  EXPECT_EQ(Crc16(Bytes("123456789")), 0x73A829B1u);
  EXPECT_EQ(Crc16(Bytes("")), 0xFFFFu);
}

TEST(Crc16, MatchesTheBitRuleWithTheShiftedOutBits) {
  // The fixed seed repeats the same data each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 1; length <= 300; ++length) lengths.push_back(length);
  for (std::size_t length : {1021u, 4096u, 4099u, 437280u}) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    std::vector<std::uint8_t> data(length);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(Crc16(data), BitwiseCrc16(data)) << "length " << length;
  }
}

}  // namespace
}  // namespace quorvane

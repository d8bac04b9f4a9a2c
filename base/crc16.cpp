#include "base/crc16.h"

#include <array>

namespace quorvane {
namespace {

// The register is linear in its input: eight bit steps turn r into (r << 8) XOR a term that
// depends only on the byte that meets the register's top byte. This table holds that term,
// computed with the bitwise rule from an empty register.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t index = 0; index < 256; ++index) {
    std::uint32_t r = 0;
    std::uint32_t d = index << 8;
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t t = d ^ r;
      r <<= 1;
      d <<= 1;
      if (t & 0x8000u) r ^= 0x1021u;
    }
    table[index] = r;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint32_t r = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    r = (r << 8) ^ kTable[((r >> 8) ^ byte) & 0xFFu];
  }
  return r;
}

}  // namespace quorvane

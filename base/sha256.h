// SHA-256, which names the bytes of a list in every record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quorvane {

// SHA-256 (FIPS 180-4) of a block of bytes.
std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);

// The same as 64 lowercase hex digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace quorvane

// The CRC of the lookup image's header and of command frames.
#pragma once

#include <cstdint>
#include <span>

namespace quorvane {

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no final XOR), kept in a
// 32-bit register that is never masked: the low 16 bits are the CRC, the high 16 bits are the
// bits the register shifted out. The lookup image header stores the whole register; command
// frames store the low half.
std::uint32_t Crc16(std::span<const std::uint8_t> bytes);

}  // namespace quorvane

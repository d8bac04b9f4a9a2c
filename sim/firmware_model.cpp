/*
 * Answers host frames as the device would, working on a flash image held in memory. Each frame
 * gets an answer that echoes its command byte and starts out as rejected; a command has to pass
 * its checks to change that. Text commands and the query are dealt with first, and the remaining
 * commands reach the flash only outside application mode. A completed text sequence only raises a
 * flag: the owner of the model must see it, clear it and change the mode.
 */
#include "sim/firmware_model.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "base/crc16.h"
#include "device/frames.h"

namespace quorvane::sim {
namespace {

constexpr std::uint8_t kAccepted = 0x00;
constexpr std::uint8_t kRejected = 0xEE;  // a bad checksum or an address outside the flash

std::uint32_t AddressAt(const Report& frame) {
  return static_cast<std::uint32_t>(frame[3]) << 24 | static_cast<std::uint32_t>(frame[4]) << 16 |
         static_cast<std::uint32_t>(frame[5]) << 8 | frame[6];
}

// The sum covers bytes 1 to `last`, without the report ID, and is compared with the byte at `at`.
bool SumHolds(const Report& frame, std::size_t last, std::size_t at) {
  return quorvane::Sum8(std::span<const std::uint8_t>(frame).subspan(1, last)) == frame[at];
}

// The CRC covers bytes 1 to `last` but is read from bytes 7 and 8, high byte first, however short
// the covered part is.
bool CrcHolds(const Report& frame, std::size_t last) {
  const std::uint32_t crc = Crc16(std::span<const std::uint8_t>(frame).subspan(1, last));
  return frame[7] == static_cast<std::uint8_t>(crc >> 8) &&
         frame[8] == static_cast<std::uint8_t>(crc);
}

}  // namespace

std::uint16_t ProductIdOf(Mode mode) {
  switch (mode) {
    case Mode::kApplication:
      return 0x020C;
    case Mode::kLoader:
      return 0x0110;
    case Mode::kDirect:
      return 0x0115;
  }
  return 0;
}

Report FirmwareModel::Handle(const Report& frame) {
  Report reply{};
  reply[0] = 0xBA;
  reply[1] = frame[1];
  reply[2] = kRejected;
  if (frame[0] != 0xBA) return reply;

  if (frame[1] == 0x4B) {  // text command
    // 61 is what is left of the 64 bytes after the three header bytes.
    const std::size_t length = std::min<std::size_t>(frame[2], 61);
    const std::string_view text(reinterpret_cast<const char*>(frame.data() + 3), length);
    reply[2] = kAccepted;
    if (mode_ != Mode::kApplication) return reply;
    if (texts_in_order_ == 0 && text == "%%MtfbyMog") {
      texts_in_order_ = 1;
    } else if (texts_in_order_ == 1 && text == "%%HimeVlbhWQ") {
      texts_in_order_ = 0;
      loader_requested_ = !stay;
    } else {
      // Any other text starts the sequence over, even the first one repeated: first, first, second
      // requests nothing.
      texts_in_order_ = 0;
    }
    return reply;
  }
  if (frame[1] == 0x64) {  // query of a direct device
    const auto& pattern = query_pattern;
    const bool valid = CrcHolds(frame, 6) && frame[2] == 0x04 &&
                       std::equal(pattern.begin(), pattern.end(), frame.begin() + 3);
    // Byte 2 carries the query's result here, not the accepted or rejected status.
    reply[2] = valid && mode_ == Mode::kDirect ? direct_answer : 0;
    return reply;
  }
  if (mode_ == Mode::kApplication) return reply;  // the application takes no flash frames
  return HandleFlashFrame(frame, reply);
}

Report FirmwareModel::HandleFlashFrame(const Report& frame, Report reply) {
  const std::uint32_t address = AddressAt(frame);
  switch (frame[1]) {
    case 0x47:  // erase the sector
      if (!SumHolds(frame, 6, 7) || address >= FlashSize) return reply;
      // The address is rounded down to its sector: 0x1234 erases 0x1000 to 0x1FFF.
      std::fill_n(flash_.begin() + (address & ~std::uint32_t{SectorSize - 1}), SectorSize, 0xFF);
      dirty_ = true;
      break;
    case 0x48: {  // write: NOR flash only clears bits
      // The length byte counts the four address bytes too: 60 means 56 data bytes. A value of 3
      // wraps to 63 and is refused below.
      const std::size_t count = static_cast<std::size_t>((frame[2] - 4) & 0x3F);
      // The count is tested first because the checksum sits at 7 + count, which for 56 is byte 63,
      // the last of the frame.
      if (count > 56 || !SumHolds(frame, 6 + count, 7 + count) || address + count > FlashSize) {
        return reply;
      }
      for (std::size_t i = 0; i < count; ++i) flash_[address + i] &= frame[7 + i];
      dirty_ = true;
      break;
    }
    case 0x49: {  // read back
      // Data starts at byte 4 of the answer, so at most 60 bytes fit.
      const std::size_t count = frame[7] & 0x3F;
      if (!SumHolds(frame, 7, 8) || count > 60 || address + count > FlashSize) return reply;
      std::copy_n(flash_.begin() + address, count, reply.begin() + 4);
      break;
    }
    case 0x4A:  // closing command of the loader
      if (!CrcHolds(frame, 6)) return reply;
      break;
    case 0x62:  // closing command of a direct transfer
      if (!CrcHolds(frame, 2)) return reply;
      break;
    default:
      return reply;
  }
  reply[2] = kAccepted;
  return reply;
}

}  // namespace quorvane::sim

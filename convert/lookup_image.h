// The lookup image: the header with its length and CRC, the two-level index and the records, as
// they lie in the device's flash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/barcode_list.h"

namespace quorvane {

inline constexpr std::size_t LookupImageSize = 921600;
inline constexpr std::size_t ImageHeaderSize = 36;
inline constexpr std::uint32_t FlashBase = 0x120000;
inline constexpr std::size_t MaxRecordLength = MaxRecordTextLength;
inline constexpr std::size_t IndexEntrySize = 17;
inline constexpr std::size_t GroupSlotCount = 64;

// Flash offsets (image offset minus the header) of the parts of the data region.
inline constexpr std::size_t GroupSizeOffset = 28;
inline constexpr std::size_t GroupIndexOffset = 29;
inline constexpr std::size_t EntryTableOffset = 1280;

// Bytes 8 to 35 of every image header: format 0x0100, FlashBase and fixed values.
inline constexpr std::uint8_t ImageHeaderConstants[28] = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// A 32-bit number stored least significant byte first, as the header holds them.
inline std::uint32_t ReadLittleEndian32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A 32-bit number stored most significant byte first, as the index's offsets are.
inline std::uint32_t ReadBigEndian32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | static_cast<std::uint32_t>(at[3]);
}

// The offset of a group slot or entry that is not in use: erased flash.
inline constexpr std::uint32_t UnusedOffset = 0xFFFFFFFF;

// The image built from a barcode list: a 36-byte header, then the data region that goes to
// flash from FlashBase on. Bytes the builder does not write stay 0xFF.
class LookupImage {
 public:
  LookupImage() : bytes_(LookupImageSize, 0xFF) {}

  // Makes the whole buffer 0xFF again, as every load job does first.
  void Clear();

  // Writing through the whole buffer: Clear fills all of it afterwards.
  std::span<std::uint8_t> bytes() {
    written_ = bytes_.size();
    return bytes_;
  }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // Writing only the first `length` bytes: Clear need not fill past them afterwards.
  std::span<std::uint8_t> Front(std::size_t length);

  // Fields of a built image, as the header tells them.
  std::uint32_t TotalLength() const;
  std::uint32_t FlashAddress() const;
  std::uint32_t DataLength() const { return TotalLength() - 28u; }
  std::uint32_t HeaderCrc() const { return ReadLittleEndian32(bytes_.data() + 4); }
  // Header and data region: the bytes 0 to E-1.
  std::span<const std::uint8_t> Built() const;
  // The bytes that go to flash: 36 to E-1.
  std::span<const std::uint8_t> DataRegion() const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t written_ = 0;  // the bytes past this are 0xFF
};

// Sorts by key in unsigned byte order; records move with their keys, equal keys keep their order.
void SortBarcodeEntries(BarcodeList& entries);

// Writes the image of `entries`, in key order, into `image`, which must be all 0xFF; the list
// itself stays in its order. It holds at most MaxBarcodeCount entries with pairwise different
// keys, as ReadBarcodeList leaves it.
void BuildLookupImage(const BarcodeList& entries, LookupImage& image);

}  // namespace quorvane

// Reading a lookup image back: its header, its index and its records, for inspect and verify.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "convert/barcode_list.h"

namespace quorvane {

// One 17-byte index entry as read: a key and the flash offset it points at.
struct IndexEntry {
  BarcodeKey key{};
  std::uint32_t offset = 0;
};

// What the header of an image says, and whether it holds.
struct ImageHeaderInfo {
  std::uint32_t total_length = 0;
  std::uint32_t header_crc = 0;
  std::uint32_t computed_crc = 0;  // over bytes 8 to E-1, E as the data region tells it
  std::uint32_t flash_base = 0;
  bool length_ok = false;          // TotalLength + 8 is the image end the data region tells
  bool crc_ok = false;             // HeaderCrc is the register over bytes 8 to E-1
  bool constants_ok = false;       // bytes 8 to 35 are the fixed values
  std::size_t trailing_bytes = 0;  // bytes after the image's end, which an image never has
};

// A data region taken apart. Offsets are flash offsets.
struct DecodedRegion {
  std::uint8_t group_size = 0;
  std::vector<IndexEntry> group_index;  // the slots in use
  std::vector<IndexEntry> entry_table;
  std::vector<std::string> records;  // one per entry, in the same order
  std::uint32_t end = 0;             // flash offset just past the last record
};

struct DecodedImage {
  std::optional<ImageHeaderInfo> header;  // absent for a bare data region
  DecodedRegion region;
  bool Intact() const {
    return !header || (header->length_ok && header->crc_ok && header->constants_ok &&
                       header->trailing_bytes == 0);
  }
};

// Takes apart a whole image (header first). The data region must be consistent; the header's
// length and CRC are reported, not required.
Result<DecodedImage> DecodeLookupImage(std::span<const std::uint8_t> image);

// Takes apart a data region that starts at flash offset 0, as read back from the device.
Result<DecodedRegion> DecodeDataRegion(std::span<const std::uint8_t> region);

// A barcode found in a data region.
struct LookupHit {
  std::size_t group = 0;
  std::size_t entry = 0;
  std::string record;
};

// Looks a barcode up as the device does: the group through the group index, the entry among
// the group's entries, then its record. Nothing when the barcode is not stored; an error when
// the structure the search walks through is out of bounds.
Result<std::optional<LookupHit>> LookupBarcode(std::span<const std::uint8_t> region,
                                               std::string_view barcode);

}  // namespace quorvane

/*
 * Takes lookup data apart again, either whole or for one barcode. Both ways start in
 * ReadRegionIndex, which gathers the used group slots and derives the entry count from where the
 * first record starts. DecodeDataRegion then proves the layout entry by entry, while LookupBarcode
 * checks just what its search passes through. DecodeLookupImage cuts the header off first, since
 * offsets count from the region's start, and measures the header against the end the decode found.
 */
#include "convert/image_reader.h"

#include <algorithm>
#include <cstring>

#include "base/crc16.h"
#include "convert/lookup_image.h"
#include "convert/messages.h"

namespace quorvane {
namespace {

// Makes no bounds check: `offset + IndexEntrySize` must not pass the region's end. The offset
// follows the key, high byte first.
IndexEntry ReadIndexEntry(std::span<const std::uint8_t> region, std::size_t offset) {
  IndexEntry entry;
  std::memcpy(entry.key.data(), region.data() + offset, entry.key.size());
  entry.offset = ReadBigEndian32(region.data() + offset + entry.key.size());
  return entry;
}

// The parts every reader of a region needs: the group slots in use and the entry count.
struct RegionIndex {
  std::uint8_t group_size = 0;
  std::vector<IndexEntry> slots;
  std::size_t count = 0;
};

Result<RegionIndex> ReadRegionIndex(std::span<const std::uint8_t> region) {
  if (region.size() < EntryTableOffset) {
    return Error{messages::RegionTooShort(region.size())};
  }
  RegionIndex index;
  index.group_size = region[GroupSizeOffset];
  for (std::size_t g = 0; g < GroupSlotCount; ++g) {
    const IndexEntry slot = ReadIndexEntry(region, GroupIndexOffset + IndexEntrySize * g);
    if (slot.offset == UnusedOffset) continue;
    // The size equals `g` as long as no slot was skipped. With slots 0 and 2 used and 1 unused,
    // `g` = 2 meets a size of 1 and is refused.
    if (index.slots.size() != g) {
      return Error{messages::SlotAfterUnusedSlot(g)};
    }
    index.slots.push_back(slot);
  }
  if (index.slots.empty()) {
    if (index.group_size == 0xFF) return Error{messages::kNoLookupData};
    return index;
  }
  if (region.size() < EntryTableOffset + IndexEntrySize) {
    return Error{messages::EntryTableCutOff()};
  }
  const std::uint32_t first_record = ReadIndexEntry(region, EntryTableOffset).offset;
  // Records begin right after the table, so the first record's offset gives the table's length: 51
  // bytes past EntryTableOffset means 3 entries of 17. These bounds keep the entries below `count`
  // inside the region.
  if (first_record < EntryTableOffset + IndexEntrySize ||
      (first_record - EntryTableOffset) % IndexEntrySize != 0 || first_record > region.size()) {
    return Error{messages::FirstEntryMisplaced(first_record)};
  }
  index.count = (first_record - EntryTableOffset) / IndexEntrySize;
  return index;
}

}  // namespace

Result<DecodedRegion> DecodeDataRegion(std::span<const std::uint8_t> region) {
  auto read = ReadRegionIndex(region);
  if (!read) return read.error();
  const RegionIndex& index = read.value();
  const std::size_t n = index.count;
  const std::size_t q = n / GroupSlotCount;
  const std::size_t r = n % GroupSlotCount;

  DecodedRegion out;
  out.group_size = index.group_size;
  out.group_index = index.slots;
  // The stored size is that of the largest group: n / GroupSlotCount, rounded up.
  if (index.group_size != q + (r != 0 ? 1 : 0)) {
    return Error{messages::GroupSizeUnfit(index.group_size, n)};
  }
  if (index.slots.size() != std::min(n, GroupSlotCount)) {
    return Error{messages::GroupCountUnfit(index.slots.size(), n)};
  }

  std::size_t cursor = EntryTableOffset + IndexEntrySize * n;
  for (std::size_t i = 0; i < n; ++i) {
    const IndexEntry entry = ReadIndexEntry(region, EntryTableOffset + IndexEntrySize * i);
    // Strictly rising keys rule out duplicates as well as disorder; the early break in
    // LookupBarcode rests on this order.
    if (i > 0 && !(out.entry_table.back().key < entry.key)) {
      return Error{messages::EntryOutOfOrder(i)};
    }
    if (entry.offset != cursor) {
      return Error{messages::EntryMisplaced(i, entry.offset, cursor)};
    }
    // `cursor` is tested before the length byte there is read. A length of 5 at cursor 100 needs a
    // region of at least 106 bytes, and the next record must start at 106.
    if (cursor >= region.size() || region[cursor] > MaxRecordLength ||
        cursor + 1 + region[cursor] > region.size()) {
      return Error{messages::RecordCutOff(i)};
    }
    const std::size_t length = region[cursor];
    out.records.emplace_back(reinterpret_cast<const char*>(region.data() + cursor + 1), length);
    out.entry_table.push_back(entry);
    cursor += 1 + length;
  }
  for (std::size_t g = 0; g < index.slots.size(); ++g) {
    // The first `r` groups hold one entry more than the rest: with q = 2 and r = 3 the groups
    // start at entries 0, 3, 6, 9, 11. `first` stays below n because the slot count was matched to
    // n above.
    const std::size_t first = g * q + std::min(g, r);
    if (index.slots[g].offset != EntryTableOffset + IndexEntrySize * first ||
        index.slots[g].key != out.entry_table[first].key) {
      return Error{messages::SlotNotGroupStart(g)};
    }
  }
  out.end = static_cast<std::uint32_t>(cursor);
  return out;
}

Result<DecodedImage> DecodeLookupImage(std::span<const std::uint8_t> image) {
  if (image.size() < ImageHeaderSize) {
    return Error{messages::ImageTooShort(image.size())};
  }
  auto region = DecodeDataRegion(image.subspan(ImageHeaderSize));
  if (!region) return region.error();

  DecodedImage out;
  out.region = std::move(region).value();
  ImageHeaderInfo& header = out.header.emplace();
  const std::size_t end = ImageHeaderSize + out.region.end;
  header.total_length = ReadLittleEndian32(image.data());
  header.header_crc = ReadLittleEndian32(image.data() + 4);
  header.flash_base = ReadLittleEndian32(image.data() + 12);
  header.computed_crc = Crc16(image.subspan(8, end - 8));
  header.length_ok = header.total_length + std::size_t{8} == end;
  header.trailing_bytes = image.size() - end;
  header.crc_ok = header.header_crc == header.computed_crc;
  header.constants_ok =
      std::memcmp(image.data() + 8, ImageHeaderConstants, sizeof ImageHeaderConstants) == 0;
  return out;
}

Result<std::optional<LookupHit>> LookupBarcode(std::span<const std::uint8_t> region,
                                               std::string_view barcode) {
  // Without the length test MakeBarcodeKey would cut a longer barcode to 13 bytes, which could
  // match another barcode's key.
  if (barcode.empty() || barcode.size() > BarcodeKeySize) return std::optional<LookupHit>();
  auto read = ReadRegionIndex(region);
  if (!read) return read.error();
  const RegionIndex& index = read.value();
  const BarcodeKey key = MakeBarcodeKey(barcode);

  // The group is the last one whose first key is not above the barcode.
  const auto after =
      std::upper_bound(index.slots.begin(), index.slots.end(), key,
                       [](const BarcodeKey& k, const IndexEntry& slot) { return k < slot.key; });
  // No slots in use, or a key below the first slot's: not stored.
  if (after == index.slots.begin()) return std::optional<LookupHit>();
  const IndexEntry& slot = *(after - 1);
  const std::size_t group = static_cast<std::size_t>(after - index.slots.begin()) - 1;
  if (slot.offset < EntryTableOffset || (slot.offset - EntryTableOffset) % IndexEntrySize != 0) {
    return Error{messages::SlotBetweenEntries(group)};
  }
  const std::size_t first = (slot.offset - EntryTableOffset) / IndexEntrySize;
  // A group may be one entry shorter than `group_size`; the scan then reaches the next group's
  // first key, which lies above `key` and ends it.
  const std::size_t last = std::min(index.count, first + index.group_size);
  for (std::size_t i = first; i < last; ++i) {
    const IndexEntry entry = ReadIndexEntry(region, EntryTableOffset + IndexEntrySize * i);
    if (key < entry.key) break;
    if (key != entry.key) continue;
    if (entry.offset >= region.size() || entry.offset + 1 + region[entry.offset] > region.size()) {
      return Error{messages::RecordOutsideRegion(i)};
    }
    LookupHit hit;
    hit.group = group;
    hit.entry = i;
    hit.record.assign(reinterpret_cast<const char*>(region.data() + entry.offset + 1),
                      region[entry.offset]);
    return std::optional<LookupHit>(std::move(hit));
  }
  return std::optional<LookupHit>();
}

}  // namespace quorvane

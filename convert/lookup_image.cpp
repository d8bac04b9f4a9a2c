#include "convert/lookup_image.h"

#include <algorithm>
#include <cstring>

#include "base/crc16.h"
#include "convert/key_order.h"
#include "convert/short_copy.h"

namespace quorvane {
namespace {

void PutLittleEndian(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

// Writes one index entry: the key, then a big-endian flash offset.
void PutIndexEntry(std::uint8_t* at, const BarcodeKey& key, std::size_t image_offset) {
  std::memcpy(at, key.data(), key.size());
  PutBigEndian(at + key.size(), static_cast<std::uint32_t>(image_offset - ImageHeaderSize));
}

// How many entries ahead of the one being written the next record is asked for.
constexpr std::size_t kReadAhead = 6;

void Prefetch(const BarcodeEntry& entry) {
#if defined(__GNUC__) || defined(__clang__)
  const char* at = reinterpret_cast<const char*>(&entry);
  for (std::size_t line = 0; line < sizeof entry; line += 64) __builtin_prefetch(at + line);
#else
  (void)entry;
#endif
}

}  // namespace

void LookupImage::Clear() {
  std::fill_n(bytes_.begin(), written_, std::uint8_t{0xFF});
  written_ = 0;
}

std::span<std::uint8_t> LookupImage::Front(std::size_t length) {
  length = std::min(length, bytes_.size());
  written_ = std::max(written_, length);
  return std::span<std::uint8_t>(bytes_).first(length);
}

std::uint32_t LookupImage::TotalLength() const {
  return ReadLittleEndian32(bytes_.data());
}

std::uint32_t LookupImage::FlashAddress() const {
  return ReadLittleEndian32(bytes_.data() + 12);
}

std::span<const std::uint8_t> LookupImage::Built() const {
  return std::span<const std::uint8_t>(bytes_).first(
      std::min<std::size_t>(TotalLength() + std::size_t{8}, bytes_.size()));
}

std::span<const std::uint8_t> LookupImage::DataRegion() const {
  return Built().subspan(std::min(ImageHeaderSize, Built().size()));
}

void SortBarcodeEntries(BarcodeList& entries) {
  // Put each entry in its place by following the permutation's cycles, swapping in place.
  std::vector<std::uint32_t> order = OrderByKey(entries);
  for (std::size_t start = 0; start < order.size(); ++start) {
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      std::swap(entries[at], entries[from]);
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    order[at] = static_cast<std::uint32_t>(at);
  }
}

void BuildLookupImage(const BarcodeList& list, LookupImage& image) {
  // The entries are taken in key order where they lie; moving the records would cost more.
  const std::vector<std::uint32_t> order = OrderByKey(list);
  const auto sorted = [&](std::size_t k) -> const BarcodeEntry& { return list[order[k]]; };
  const std::size_t n = list.size();
  // Every record takes at most one length byte and MaxRecordLength bytes of text.
  std::uint8_t* const out =
      image.Front(ImageHeaderSize + EntryTableOffset + n * (IndexEntrySize + 1 + MaxRecordLength))
          .data();
  const std::size_t q = n / GroupSlotCount;
  const std::size_t r = n % GroupSlotCount;
  out[ImageHeaderSize + GroupSizeOffset] = static_cast<std::uint8_t>(q + (r != 0 ? 1 : 0));

  std::size_t entry_cursor = ImageHeaderSize + EntryTableOffset;
  std::size_t record_cursor = entry_cursor + IndexEntrySize * n;
  std::size_t next = 0;
  for (std::size_t g = 0; g < n && g < GroupSlotCount; ++g) {
    PutIndexEntry(out + ImageHeaderSize + GroupIndexOffset + IndexEntrySize * g, sorted(next).key,
                  entry_cursor);
    const std::size_t members = q + (g < r ? 1 : 0);
    for (std::size_t k = 0; k < members; ++k, ++next) {
      // The entries are read out of their order in memory: ask for a later one's record
      // early, so that its bytes are in the cache when its turn comes.
      if (next + kReadAhead < n) Prefetch(sorted(next + kReadAhead));
      const BarcodeEntry& entry = sorted(next);
      PutIndexEntry(out + entry_cursor, entry.key, record_cursor);
      entry_cursor += IndexEntrySize;
      const std::size_t length = std::min(entry.record_text.size(), MaxRecordLength);
      out[record_cursor] = static_cast<std::uint8_t>(length);
      CopyShort(reinterpret_cast<char*>(out + record_cursor + 1), entry.record_text.data(), length);
      record_cursor += 1 + length;
    }
  }

  const std::size_t end = record_cursor;
  std::memcpy(out + 8, ImageHeaderConstants, sizeof ImageHeaderConstants);
  const std::uint32_t crc = Crc16(std::span<const std::uint8_t>(out + 8, end - 8));
  PutLittleEndian(out + 4, crc);
  PutLittleEndian(out, static_cast<std::uint32_t>(end - 8));
}

}  // namespace quorvane

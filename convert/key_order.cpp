#include "convert/key_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace quorvane {
namespace {

// A key as two big-endian numbers, so that comparing numbers compares the bytes in order; the
// position rides in the low bits of the second to keep equal keys in file order.
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
  bool operator<(const SortKey& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};

// The first `N` bytes at `at` as one big-endian number.
template <std::size_t N>
std::uint64_t BigEndian(const std::uint8_t* at) {
#if defined(__GNUC__) || defined(__clang__)
  // One load and a byte swap; a loop of shifts is not turned into that by every compiler.
  std::uint64_t value = 0;
  std::memcpy(&value, at, N);
  return __builtin_bswap64(value) >> (64 - 8 * N);
#else
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < N; ++i) value = value << 8 | at[i];
  return value;
#endif
}

constexpr unsigned kPositionBits = 11;  // MaxBarcodeCount positions
constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kPositionBits) - 1;
constexpr unsigned kDigitBits = 11;
constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
static_assert(MaxBarcodeCount <= kPositionMask + 1);
static_assert(9999999999999ull < std::uint64_t{1} << 44);

SortKey MakeSortKey(const BarcodeKey& key, std::uint32_t position) {
  return {BigEndian<8>(key.data()), BigEndian<BarcodeKeySize - 8>(key.data() + 8) << 24 | position};
}

// The 13-digit barcodes of EAN-13, the lists nearly every shop has: each key read as its
// decimal number, which orders them as their bytes do, with its position in the low bits.
// False when a key is anything else.
// Whether the eight bytes of `chunk` are all ASCII digits.
bool EightDigits(std::uint64_t chunk) {
  return ((chunk & 0xF0F0F0F0F0F0F0F0ull) |
          (((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
         0x3333333333333333ull;
}

// The number eight ASCII digits spell, the first byte the highest digit (read little-endian):
// pairs, then fours, then all eight combined by multiplication.
std::uint64_t EightDigitsValue(std::uint64_t chunk) {
  chunk = (chunk & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  chunk = (chunk & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return (chunk & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}

bool PackDigitKeys(const BarcodeList& entries, std::vector<std::uint64_t>& packed) {
  static_assert(BarcodeKeySize == 13);
  if constexpr (std::endian::native != std::endian::little) return false;
  packed.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Bytes 0 to 7, and 5 to 12: two whole loads that together cover the key.
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, entries[i].key.data(), 8);
    std::memcpy(&tail, entries[i].key.data() + 5, 8);
    if (!EightDigits(head) || !EightDigits(tail)) return false;
    // Bytes 5 to 7 are counted in `head`: read as zeros in `tail`.
    const std::uint64_t last_five = (tail & ~0xFFFFFFull) | 0x303030ull;
    const std::uint64_t number = EightDigitsValue(head) * 100000 + EightDigitsValue(last_five);
    packed[i] = number << kPositionBits | i;
  }
  return true;
}

// Sorts `packed` by the 44 bits above the position, least significant digit first, 11 bits a
// pass: every step is a store, so no comparison can be mispredicted. Equal keys keep file order.
// One reading counts every pass's digits; a pass whose digit is the same in every key (as the
// leading digits of one maker's barcodes are) moves nothing and is left out.
void RadixSort(std::vector<std::uint64_t>& packed) {
  constexpr unsigned kPasses = 4;
  static_assert(kPasses * kDigitBits >= 44);
  std::array<std::array<std::uint32_t, std::size_t{1} << kDigitBits>, kPasses> counts{};
  for (const std::uint64_t number : packed) {
    for (unsigned pass = 0; pass < kPasses; ++pass) {
      ++counts[pass][number >> (kPositionBits + pass * kDigitBits) & kDigitMask];
    }
  }
  std::vector<std::uint64_t> spare(packed.size());
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    auto& count = counts[pass];
    const unsigned shift = kPositionBits + pass * kDigitBits;
    if (count[packed.front() >> shift & kDigitMask] == packed.size()) continue;
    std::uint32_t start = 0;
    for (std::uint32_t& c : count) start += std::exchange(c, start);
    for (const std::uint64_t number : packed) spare[count[number >> shift & kDigitMask]++] = number;
    packed.swap(spare);
  }
}

// The general way, for keys that do not pack: compared as two numbers each.
std::vector<std::uint32_t> OrderByComparing(const BarcodeList& entries) {
  // Positions fit in 24 bits: the reader keeps at most MaxBarcodeCount entries.
  std::vector<SortKey> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = MakeSortKey(entries[i].key, static_cast<std::uint32_t>(i));
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(keys[i].low & 0xFFFFFF);
  }
  return order;
}

}  // namespace

std::vector<std::uint32_t> OrderByKey(const BarcodeList& entries) {
  std::vector<std::uint64_t> packed;
  if (entries.size() > MaxBarcodeCount || !PackDigitKeys(entries, packed)) {
    return OrderByComparing(entries);
  }
  if (!packed.empty()) RadixSort(packed);
  std::vector<std::uint32_t> order(packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(packed[i] & kPositionMask);
  }
  return order;
}

}  // namespace quorvane

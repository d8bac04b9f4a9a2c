#include "convert/key_order.h"

#include <algorithm>
#include <cstring>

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

SortKey MakeSortKey(const BarcodeKey& key, std::uint32_t position) {
  return {BigEndian<8>(key.data()), BigEndian<BarcodeKeySize - 8>(key.data() + 8) << 24 | position};
}
}  // namespace

std::vector<std::uint32_t> OrderByKey(const BarcodeList& entries) {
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

}  // namespace quorvane

#include "convert/key_order.h"

#include <algorithm>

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

SortKey MakeSortKey(const BarcodeKey& key, std::uint32_t position) {
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < 8; ++i) high = high << 8 | key[i];
  std::uint64_t low = 0;
  for (std::size_t i = 8; i < BarcodeKeySize; ++i) low = low << 8 | key[i];
  return {high, low << 24 | position};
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

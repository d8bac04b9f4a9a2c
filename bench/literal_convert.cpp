/*
 * Finds duplicate keys and sorts entries by comparing raw key bytes pair by pair, in quadratic
 * time.
 */
#include "bench/literal_convert.h"

#include <cstring>
#include <utility>

namespace quorvane::bench {

// The lowest first index wins: keys A B B A give (0, 3), not (1, 2).
std::optional<DuplicatePair> PairwiseDuplicateScan(const BarcodeList& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (std::memcmp(entries[i].key.data(), entries[j].key.data(), BarcodeKeySize) == 0) {
        return DuplicatePair(i, j);
      }
    }
  }
  return std::nullopt;
}

void BubbleSortEntries(BarcodeList& entries) {
  // Also keeps size() - 1 from wrapping on an empty list.
  if (entries.size() < 2) return;
  std::size_t limit = entries.size() - 1;
  for (std::size_t pass = 0; pass + 1 < entries.size(); ++pass, --limit) {
    for (std::size_t j = 0; j < limit; ++j) {
      if (std::memcmp(entries[j].key.data(), entries[j + 1].key.data(), BarcodeKeySize) > 0) {
        std::swap(entries[j], entries[j + 1]);
      }
    }
  }
}

}  // namespace quorvane::bench

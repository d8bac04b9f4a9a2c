#pragma once

#include <optional>

#include "convert/barcode_list.h"

namespace quorvane::bench {

// The pairwise duplicate scan and the bubble sort written out step by step, exactly as the
// first version of the tool did them. Kept here only as the baseline the benchmarks compare
// the real conversion with.
std::optional<DuplicatePair> PairwiseDuplicateScan(const BarcodeList& entries);
void BubbleSortEntries(BarcodeList& entries);

}  // namespace quorvane::bench

// The sort of the index: barcode keys in unsigned byte order.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/barcode_list.h"

namespace quorvane {

// Positions of `entries` in unsigned byte order of their keys; equal keys keep file order.
std::vector<std::uint32_t> OrderByKey(const BarcodeList& entries);

}  // namespace quorvane

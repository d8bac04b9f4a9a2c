#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "convert/lookup_image.h"

namespace quorvane::sim {

// A lookup image whose data region is `length` bytes of a pattern that differs from chunk to
// chunk: for the tests and benchmarks that load bodies of a chosen size into the simulated
// device. Only the header's length and constants are set; the body is no real list's.
inline std::unique_ptr<LookupImage> PatternedImage(std::uint32_t length) {
  auto image = std::make_unique<LookupImage>();
  auto bytes = image->bytes();
  const std::uint32_t total = length + 28;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(total >> (8 * i));
  std::copy(std::begin(ImageHeaderConstants), std::end(ImageHeaderConstants), bytes.begin() + 8);
  for (std::uint32_t k = 0; k < length; ++k) {
    bytes[ImageHeaderSize + k] = static_cast<std::uint8_t>(k * 13 + 7);
  }
  return image;
}

}  // namespace quorvane::sim

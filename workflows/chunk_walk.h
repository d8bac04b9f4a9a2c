#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane {

inline constexpr std::size_t ChunksPerSector = 79;
inline constexpr std::size_t ChunkSize = 52;
inline constexpr std::size_t LastChunkSize = 40;
inline constexpr std::size_t FlashSectorSize = 4096;

// One chunk of the walk through a data region: 79 chunks per 4096-byte sector, 78 of 52 bytes
// and one of 40. The chunk in which the data ends is cut to what is left and is the last; when
// the data ends exactly at a chunk's end inside a sector, that last chunk is empty.
struct Chunk {
  std::size_t sector = 0;
  std::size_t index = 0;   // within its sector
  std::size_t offset = 0;  // from the start of the region
  std::size_t count = 0;
};

// Calls `visit(chunk)` for each chunk of a region of `length` bytes, in flash order, until it
// returns false. False when a visit stopped the walk.
template <class Visit>
bool WalkChunks(std::size_t length, Visit&& visit) {
  const std::size_t sectors = (length + FlashSectorSize - 1) / FlashSectorSize;
  for (std::size_t s = 0; s < sectors; ++s) {
    for (std::size_t c = 0; c < ChunksPerSector; ++c) {
      const std::size_t offset = FlashSectorSize * s + ChunkSize * c;
      const std::size_t capacity = c + 1 < ChunksPerSector ? ChunkSize : LastChunkSize;
      const bool last = offset + capacity > length;
      if (!visit(Chunk{s, c, offset, last ? length - offset : capacity})) return false;
      if (last) return true;
    }
  }
  return true;
}

}  // namespace quorvane

// The walk through a data region, sector by sector and chunk by chunk.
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

// The sectors a region of `length` bytes spans.
inline std::size_t SectorCount(std::size_t length) {
  return (length + FlashSectorSize - 1) / FlashSectorSize;
}

// As WalkChunks, through the chunks of sector `sector` alone.
template <class Visit>
bool WalkSector(std::size_t length, std::size_t sector, Visit&& visit) {
  for (std::size_t c = 0; c < ChunksPerSector; ++c) {
    const std::size_t offset = FlashSectorSize * sector + ChunkSize * c;
    const std::size_t capacity = c + 1 < ChunksPerSector ? ChunkSize : LastChunkSize;
    const bool last = offset + capacity > length;
    if (!visit(Chunk{sector, c, offset, last ? length - offset : capacity})) return false;
    if (last) return true;
  }
  return true;
}

// The chunks WalkSector visits in sector `sector`.
inline std::size_t ChunksInSector(std::size_t length, std::size_t sector) {
  std::size_t chunks = 0;
  WalkSector(length, sector, [&](const Chunk&) {
    ++chunks;
    return true;
  });
  return chunks;
}

// Calls `visit(chunk)` for each chunk of a region of `length` bytes, in flash order, until it
// returns false. False when a visit stopped the walk.
template <class Visit>
bool WalkChunks(std::size_t length, Visit&& visit) {
  bool stopped = false;
  for (std::size_t s = 0; s < SectorCount(length) && !stopped; ++s) {
    WalkSector(length, s, [&](const Chunk& chunk) {
      stopped = !visit(chunk);
      return !stopped;
    });
  }
  return !stopped;
}

}  // namespace quorvane

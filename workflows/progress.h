#pragma once

#include <cstdint>
#include <string>

#include "base/operator.h"
#include "workflows/chunk_walk.h"

namespace quorvane {

// The percentage label of a walk through the data region: one move each time the credit
// gathered reaches the step.
class ChunkProgress {
 public:
  ChunkProgress(Operator& op, std::uint32_t body_length)
      : op_(op), step_(static_cast<std::int32_t>(body_length / 100)) {
    op_.SetProgress(0);
  }

  // A chunk's credit: 53 for a chunk of 52 bytes, 40 for the last of a sector, whatever
  // they carried. At most one move per chunk.
  void Chunk(std::size_t index) {
    accumulator_ += index + 1 < ChunksPerSector ? 53 : 40;
    if (accumulator_ < step_) return;
    accumulator_ -= step_;
    if (percentage_ < 100) ++percentage_;
    op_.SetProgress(percentage_);
  }

 private:
  Operator& op_;
  std::int32_t step_;
  std::int32_t accumulator_ = 0;
  std::int32_t percentage_ = 0;
};

}  // namespace quorvane

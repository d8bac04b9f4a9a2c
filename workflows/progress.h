// The percentage of a walk, moved as the work is done.
#pragma once

#include <algorithm>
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

// The percentage of a job whose work shows itself on the way: an update of a device reads a
// sector before it knows whether the sector must be written. The work is counted in frames
// (a read or a write with its read-back is one or two, an erase one), planned as it becomes
// known; the percentage never moves back and stays below 100 until the job says it is done.
class WorkProgress {
 public:
  WorkProgress(Operator& op, std::int64_t planned) : op_(op), planned_(planned) {
    op_.SetProgress(0);
  }

  // More work found (or less: a sector that need not be read to its end).
  void Plan(std::int64_t more) { planned_ += more; }

  void Did(std::int64_t work) {
    done_ += work;
    if (planned_ <= 0) return;
    const auto percent = static_cast<int>(std::min<std::int64_t>(99, done_ * 100 / planned_));
    if (percent <= shown_) return;
    shown_ = percent;
    op_.SetProgress(percent);
  }

 private:
  Operator& op_;
  std::int64_t planned_;
  std::int64_t done_ = 0;
  int shown_ = 0;
};

}  // namespace quorvane

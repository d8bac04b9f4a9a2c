// What every transfer with the device shares: its time limits and how it ended.
#pragma once

#include "base/nodiscard.h"

namespace quorvane {

// Time limits of one transfer.
inline constexpr int WriteLimitMs = 4000;
inline constexpr int ReadLimitMs = 1000;
inline constexpr int BlockingLimitMs = 4000;

// The limits a link holds its transfers to; tests shorten them.
struct TransferLimits {
  int write_ms = WriteLimitMs;
  int read_ms = ReadLimitMs;
  int blocking_ms = BlockingLimitMs;
};

// How one transfer ended.
enum class QUORVANE_NODISCARD TransferOutcome {
  kDone,
  kRefused,   // the system refused it at once (for a read: the device went away)
  kTimedOut,  // it did not finish within its limit
};

}  // namespace quorvane

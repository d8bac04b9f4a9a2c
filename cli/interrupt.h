// Ctrl+C, SIGTERM and SIGHUP on the command line: a stop request for the jobs under way first.
#pragma once

#include "base/stop_request.h"

namespace quorvane::cli {

// Ctrl+C, SIGTERM and SIGHUP while a device job runs: the first asks the job to stop at its
// next frame boundary, so that it ends its own way and tells what the device holds; a second
// ends the process at once. With no job listening, the first ends the process as ever.
void CatchInterrupts();

// While alive, the signals above reach `stop` (one job at a time).
class InterruptListener {
 public:
  explicit InterruptListener(StopRequest& stop);
  ~InterruptListener();
  InterruptListener(const InterruptListener&) = delete;
  InterruptListener& operator=(const InterruptListener&) = delete;
};

// The signal that asked the job to stop; 0 when none did.
int InterruptSignal();

}  // namespace quorvane::cli

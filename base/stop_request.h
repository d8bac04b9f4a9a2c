// A stop request: how Ctrl+C, a signal or the window's Stop reaches a device job.
#pragma once

#include <atomic>

namespace quorvane {

// A request to stop a device job at its next frame boundary, made from another thread or a
// signal handler (its atomics are lock-free), and what the job made of it.
struct StopRequest {
  std::atomic<bool> requested{false};
  // Set by the job: it has erased or written the device's flash, so stopping now leaves the
  // device without a complete list.
  std::atomic<bool> device_changed{false};
  // Set by the job when it stopped because of the request.
  std::atomic<bool> honoured{false};
  // A request that reaches every job of a station at once; it counts as this job's own.
  const StopRequest* station = nullptr;
  // Told too when the job changes the device: the request of a front end whose one job this is
  // (the classic dialog's, which asks before it ends under a job that has written).
  StopRequest* front = nullptr;

  bool Requested() const {
    return requested.load() || (station != nullptr && station->requested.load());
  }

  void Reset() {
    requested = false;
    device_changed = false;
    honoured = false;
  }
};

}  // namespace quorvane

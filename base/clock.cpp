/*
 * Puts real time behind the Clock interface: waits go to the condition variable they are given,
 * and SleepFor is a WaitUntil whose condition never holds, so a clock with its own WaitUntil
 * governs sleeping too.
 */
#include "base/clock.h"

namespace quorvane {
namespace {

class SteadyClock : public Clock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline, const std::function<bool()>& ready) override {
    // Without a deadline the wait ends only once ready() holds, hence true.
    if (deadline == kNever) {
      cv.wait(lock, ready);
      return true;
    }
    return cv.wait_until(lock, deadline, ready);
  }
  void NotifyAll(std::condition_variable& cv) override { cv.notify_all(); }
};

}  // namespace

void Clock::SleepFor(std::chrono::nanoseconds duration) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  (void)WaitUntil(lock, never, Now() + std::chrono::duration_cast<TimePoint::duration>(duration),
                  [] { return false; });
}

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace quorvane

// The time the device code, the station and the simulated devices run by, and the waits that
// pass it. The program runs by the system's steady clock (SystemClock). Simulation tests give
// the simulated devices and everything that talks to them one VirtualClock
// (sim/virtual_clock.h), which moves on to the next deadline as soon as every thread that runs
// by it waits: a restart, a stalled write or a minute's wait in vain then costs no real time.
//
// Code that waits by a clock waits through it (WaitUntil, SleepFor) and wakes others through it
// (NotifyAll). A thread started for such work holds a ClockMember from before it starts until it
// ends, so that a virtual clock moves on only while that thread, too, waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvane {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr TimePoint kNever = TimePoint::max();

  virtual ~Clock() = default;

  virtual TimePoint Now() = 0;
  // Waits on `cv` under `lock` until `ready()` holds or the clock reaches `deadline` (kNever:
  // no limit); whether `ready()` holds.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint deadline, const std::function<bool()>& ready) = 0;
  // Wakes every wait on `cv`, after what they wait for was changed under their lock.
  virtual void NotifyAll(std::condition_variable& cv) = 0;
  void SleepFor(std::chrono::nanoseconds duration);

  // Whether this is the system's clock: real time passes, and a short spin beats a sleep.
  virtual bool Real() const { return true; }

 protected:
  friend class ClockMember;
  virtual void Join() {}
  virtual void Bind() {}
  virtual void Leave() {}
};

// The system's steady clock, one for the process.
Clock& SystemClock();

// A thread's place among those that run by a clock: made before the thread starts (the clock
// counts it as running from then), bound by the thread when it starts, given up as it ends.
class ClockMember {
 public:
  explicit ClockMember(Clock& clock) : clock_(&clock) { clock_->Join(); }
  ClockMember(ClockMember&& other) noexcept : clock_(other.clock_) { other.clock_ = nullptr; }
  ClockMember& operator=(ClockMember&&) = delete;
  ClockMember(const ClockMember&) = delete;
  ClockMember& operator=(const ClockMember&) = delete;
  ~ClockMember() {
    if (clock_ != nullptr) clock_->Leave();
  }

  // Called on the thread itself, first: its waits are then a member's.
  void Bind() { clock_->Bind(); }

 private:
  Clock* clock_;
};

}  // namespace quorvane

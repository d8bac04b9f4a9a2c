// A clock for simulation: time stands still while any thread that runs by it works, and moves
// on to the next deadline as soon as every one of them waits. Shared by the simulated devices
// and the code under test (SimBackend hands it out), a seed's restarts, stalls and waits in
// vain then cost no real time, and a run replays as closely as its threads allow.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "base/clock.h"

namespace quorvane::sim {

class VirtualClock : public Clock {
 public:
  VirtualClock();

  TimePoint Now() override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline, const std::function<bool()>& ready) override;
  void NotifyAll(std::condition_variable& cv) override;
  bool Real() const override { return false; }

  // How far the clock has moved since it was made.
  std::chrono::milliseconds Elapsed();

 protected:
  void Join() override;
  void Bind() override;
  void Leave() override;

 private:
  struct Waiter {
    const std::condition_variable* cv;
    TimePoint deadline;
    bool member;
    bool woken = false;
    std::condition_variable wake;
  };

  bool IsMember() const;
  void WakeLocked(std::size_t index);
  // Moves on when every member waits: to the earliest deadline, waking whoever it was for.
  void AdvanceLocked();

  std::mutex mutex_;
  TimePoint start_;
  TimePoint now_;
  int members_ = 0;  // threads that run by the clock
  int waiting_ = 0;  // members waiting in it now
  std::vector<Waiter*> waiters_;
};

}  // namespace quorvane::sim

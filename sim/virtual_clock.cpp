#include "sim/virtual_clock.h"

#include <algorithm>

namespace quorvane::sim {
namespace {

// The clock the thread took its place with, if any.
thread_local const VirtualClock* t_bound = nullptr;

}  // namespace

VirtualClock::VirtualClock() : start_(std::chrono::steady_clock::now()), now_(start_) {}

Clock::TimePoint VirtualClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::milliseconds VirtualClock::Elapsed() {
  std::lock_guard lock(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

bool VirtualClock::IsMember() const {
  return t_bound == this;
}

bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             TimePoint deadline, const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    std::unique_lock own(mutex_);
    if (now_ >= deadline) {
      own.unlock();
      return ready();
    }
    Waiter waiter{&cv, deadline, IsMember(), false, {}};
    waiters_.push_back(&waiter);
    if (waiter.member) ++waiting_;
    AdvanceLocked();
    // Registered before the caller's lock is let go: a change made under it, then told through
    // NotifyAll, finds this wait.
    lock.unlock();
    waiter.wake.wait(own, [&] { return waiter.woken; });
    own.unlock();
    lock.lock();
  }
}

void VirtualClock::NotifyAll(std::condition_variable& cv) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = waiters_.size(); i-- > 0;) {
    if (waiters_[i]->cv == &cv) WakeLocked(i);
  }
}

void VirtualClock::WakeLocked(std::size_t index) {
  Waiter* waiter = waiters_[index];
  waiters_.erase(waiters_.begin() + static_cast<std::ptrdiff_t>(index));
  waiter->woken = true;
  if (waiter->member) --waiting_;
  waiter->wake.notify_one();
}

void VirtualClock::AdvanceLocked() {
  if (waiting_ < members_ || waiters_.empty()) return;
  const auto next = std::min_element(waiters_.begin(), waiters_.end(),
                                     [](auto* a, auto* b) { return a->deadline < b->deadline; });
  // Every member waits without a limit: nothing will ever move; the test's own limit tells.
  if ((*next)->deadline == kNever) return;
  now_ = std::max(now_, (*next)->deadline);
  for (std::size_t i = waiters_.size(); i-- > 0;) {
    if (waiters_[i]->deadline <= now_) WakeLocked(i);
  }
}

void VirtualClock::Join() {
  std::lock_guard lock(mutex_);
  ++members_;
}

void VirtualClock::Bind() {
  t_bound = this;
}

void VirtualClock::Leave() {
  if (t_bound == this) t_bound = nullptr;
  std::lock_guard lock(mutex_);
  --members_;
  AdvanceLocked();
}

}  // namespace quorvane::sim

#include "workflows/device_locks.h"

#include <utility>

#include "workflows/workflow_messages.h"

namespace quorvane {

std::string RefusalText(const LockRefusal& refusal) {
  return refusal.held ? messages::BusyElsewhere(refusal.holder)
                      : messages::NotKeptFromOthers(refusal.message);
}

bool DeviceLocks::Ours(const LockRefusal& refusal) const {
  if (!refusal.held || refusal.what.empty()) return false;
  return (device_ && refusal.what == device_->what()) ||
         (loader_ && refusal.what == loader_->what());
}

Result<void, LockRefusal> DeviceLocks::TakeDevice(const HidDeviceInfo& device) {
  auto lock = backend_.LockDevice(device);
  if (!lock) {
    if (Ours(lock.error())) return {};
    unavailable_ = !lock.error().held;
    return lock.error();
  }
  device_.emplace(std::move(lock).value());
  return {};
}

Result<void, LockRefusal> DeviceLocks::TakeLoader(const HidDeviceInfo& loader) {
  auto lock = backend_.LockDevice(loader);
  if (!lock) {
    if (Ours(lock.error())) return {};  // a seat that stays the same, or the loader seen before
    loader_.reset();
    unavailable_ = !lock.error().held;
    return lock.error();
  }
  loader_.emplace(std::move(lock).value());
  return {};
}

void DeviceLocks::LetGo() {
  // A write given up on may still reach the device: its locks stay until the system lets go.
  for (std::optional<ProcessLock>* lock : {&loader_, &device_}) {
    if (*lock) backend_.KeepWhileWritesPending(std::move(**lock));
    lock->reset();
  }
}

}  // namespace quorvane

#include "workflows/device_locks.h"

#include <utility>

namespace quorvane {

Result<void, LockRefusal> DeviceLocks::TakeDevice(const HidDeviceInfo& device) {
  auto lock = backend_.LockDevice(device);
  if (!lock) return lock.error();
  device_.emplace(std::move(lock).value());
  return {};
}

Result<void, LockRefusal> DeviceLocks::TakeLoader(const HidDeviceInfo& loader) {
  auto lock = backend_.LockDevice(loader);
  loader_.reset();
  if (lock) {
    loader_.emplace(std::move(lock).value());
    return {};
  }
  const LockRefusal& refusal = lock.error();
  if (refusal.held && device_ && !refusal.what.empty() && refusal.what == device_->what()) {
    return {};  // the device's own lock: its seat stayed the same
  }
  return refusal;
}

void DeviceLocks::LetGo() {
  loader_.reset();
  device_.reset();
}

}  // namespace quorvane

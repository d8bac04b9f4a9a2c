// The locks that keep every other program off the device a job works on: its device's own from
// before its first command, and the loader's it restarts into from the moment the job sees it,
// so that a program that sees only the loader finds it taken. Held until the job lets go.
//
//   DeviceLocks locks(backend);
//   if (const auto taken = locks.TakeDevice(device.info); !taken) return Busy(taken.error());
#pragma once

#include <optional>
#include <string>

#include "base/process_lock.h"
#include "base/result.h"
#include "device/hid_backend.h"

namespace quorvane {

class DeviceLocks {
 public:
  explicit DeviceLocks(HidBackend& backend) : backend_(backend) {}
  DeviceLocks(const DeviceLocks&) = delete;
  DeviceLocks& operator=(const DeviceLocks&) = delete;

  // Takes the lock of the device the job starts on.
  Result<void, LockRefusal> TakeDevice(const HidDeviceInfo& device);
  // Takes the lock of the loader the job takes for its device, in place of one taken before for
  // another loader. A lock the job holds already (a seat that stays the same) counts as taken.
  Result<void, LockRefusal> TakeLoader(const HidDeviceInfo& loader);
  void LetGo();

 private:
  HidBackend& backend_;
  std::optional<ProcessLock> device_;
  std::optional<ProcessLock> loader_;
};

}  // namespace quorvane

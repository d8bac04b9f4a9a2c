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

// What a job tells where it cannot take a lock: that another program works on the device, or
// why the lock cannot be taken; either way nothing was sent.
std::string RefusalText(const LockRefusal& refusal);

class DeviceLocks {
 public:
  explicit DeviceLocks(HidBackend& backend) : backend_(backend) {}
  DeviceLocks(const DeviceLocks&) = delete;
  DeviceLocks& operator=(const DeviceLocks&) = delete;

  // Takes the lock of the device the job starts on, or of the one it found when it began, in
  // place of one taken before. A lock the job holds already counts as taken.
  Result<void, LockRefusal> TakeDevice(const HidDeviceInfo& device);
  // Takes the lock of the loader the job takes for its device, in place of one taken before for
  // another loader. A lock the job holds already (a seat that stays the same) counts as taken.
  Result<void, LockRefusal> TakeLoader(const HidDeviceInfo& loader);
  void LetGo();
  // Whether the last lock refused was one no other program holds, which could not be taken at
  // all.
  bool Unavailable() const { return unavailable_; }

 private:
  // Whether `refusal` is of a lock the job holds already.
  bool Ours(const LockRefusal& refusal) const;

  HidBackend& backend_;
  std::optional<ProcessLock> device_;
  std::optional<ProcessLock> loader_;
  bool unavailable_ = false;
};

}  // namespace quorvane

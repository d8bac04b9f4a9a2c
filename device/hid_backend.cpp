#include "device/hid_backend.h"

#include <utility>

#include "device/appearances.h"

namespace quorvane {

std::string DeviceSeat(const HidDeviceInfo& device) {
  return device.port.empty() ? "path-" + device.path : "port-" + device.port;
}

Result<ProcessLock, LockRefusal> HidBackend::LockDevice(const HidDeviceInfo& device, Access) {
  const std::string folder = DeviceLockFolder();
  if (folder.empty()) return ProcessLock::Unneeded();
  return ProcessLock::NamedInFolder(DeviceSeat(device), folder);
}

HidBackend::HidBackend() : appearances_(std::make_unique<Appearances>()) {}

HidBackend::~HidBackend() {
  EndAbandonedWrites();
}

std::vector<HidDeviceInfo> HidBackend::List(std::uint16_t vendor_id) {
  std::lock_guard lock(listing_mutex_);
  return appearances_->Numbered(vendor_id, Enumerate(vendor_id));
}

void HidBackend::AdoptAbandonedWrite(std::thread thread) {
  std::lock_guard lock(abandoned_mutex_);
  abandoned_.push_back(std::move(thread));
  ++abandoned_running_;
}

void HidBackend::AbandonedWriteEnded() {
  std::vector<ProcessLock> free;
  {
    std::lock_guard lock(abandoned_mutex_);
    if (--abandoned_running_ == 0) free.swap(kept_locks_);
  }
  free.clear();
  clock().NotifyAll(abandoned_ended_);
}

void HidBackend::KeepWhileWritesPending(ProcessLock lock) {
  std::lock_guard guard(abandoned_mutex_);
  if (abandoned_running_ > 0) kept_locks_.push_back(std::move(lock));
}

void HidBackend::EndAbandonedWrites() {
  std::unique_lock lock(abandoned_mutex_);
  const bool ended = clock().WaitUntil(lock, abandoned_ended_, clock().Now() + kAbandonedWriteWait,
                                       [&] { return abandoned_running_ == 0; });
  std::vector<std::thread> threads = std::move(abandoned_);
  abandoned_.clear();
  lock.unlock();
  for (std::thread& thread : threads) {
    // Ended: its last step is done or nearly so. Still held by the system: left to the process.
    if (ended) {
      thread.join();
    } else {
      thread.detach();
    }
  }
}

}  // namespace quorvane

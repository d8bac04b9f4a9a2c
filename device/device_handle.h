// An open HID device that closes itself, with writes bounded in time.
#pragma once

#include <memory>
#include <utility>

#include "device/hid_backend.h"
#include "device/transfer.h"

namespace quorvane {

class BoundedWriter;

// An open device that closes itself. Writes that the system may hold past their limit go
// through a writer thread of the handle's own (see WriteWithin).
class DeviceHandle {
 public:
  DeviceHandle();
  DeviceHandle(HidBackend& backend, HidDevice* device);
  ~DeviceHandle();
  DeviceHandle(DeviceHandle&& other) noexcept;
  DeviceHandle& operator=(DeviceHandle&& other) noexcept;

  bool valid() const { return device_ != nullptr; }
  HidDevice* get() const { return device_; }
  HidBackend* backend() const { return backend_; }
  void Close();

  // Sends one report within `limit_ms`. After kTimedOut the handle is empty: the system still
  // holds the write, and the device is closed as soon as it lets go.
  TransferOutcome WriteWithin(const std::uint8_t* data, std::size_t length, int limit_ms);

 private:
  HidBackend* backend_ = nullptr;
  HidDevice* device_ = nullptr;
  std::unique_ptr<BoundedWriter> writer_;
};

}  // namespace quorvane

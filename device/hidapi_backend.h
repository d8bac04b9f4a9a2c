// The system's HID services through hidapi.
#pragma once

#include <string>

#include "device/hid_backend.h"

namespace quorvane {

// The system's HID services through hidapi.
class HidapiBackend : public HidBackend {
 public:
  HidapiBackend();
  ~HidapiBackend() override;
  // The constructor raises the shared backend count and the destructor lowers it; an uncounted
  // copy would break that pairing.
  HidapiBackend(const HidapiBackend&) = delete;
  HidapiBackend& operator=(const HidapiBackend&) = delete;

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) override;
  HidDevice* Open(const std::string& path) override;
  int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) override;
  int Read(HidDevice* device, std::uint8_t* data, std::size_t length, int timeout_ms) override;
  void Close(HidDevice* device) override;
  std::string LastError(HidDevice* device) override;
  std::vector<std::uint8_t> ReportDescriptor(const std::string& path) override;
  bool WritesMayBlock() const override;
  // The device's own lock (see ProcessLock::OnDeviceNode) on Linux, a mutex named by its seat
  // on Windows, a lock file in the system's temporary folder elsewhere. Under the simulator's
  // stand-in library, lock files in the folder it names (quorvane_hidsim_lock_folder).
  Result<ProcessLock, LockRefusal> LockDevice(const HidDeviceInfo& device, Access access) override;
  std::string DeviceLockFolder() const override { return simulated_locks_; }

 private:
  bool simulated_ = false;
  std::string simulated_locks_;
};

}  // namespace quorvane

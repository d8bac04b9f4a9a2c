#pragma once

#include "device/hid_backend.h"
#include "sim/sim_bus.h"

namespace quorvane::sim {

// The simulated bus behind the link's HID interface, for tests that run in one process.
class SimBackend : public HidBackend {
 public:
  explicit SimBackend(SimBus& bus, bool writes_may_block = true)
      : bus_(bus), writes_may_block_(writes_may_block) {}

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) override {
    std::vector<HidDeviceInfo> found;
    for (const auto& c : bus_.Enumerate()) {
      if (c.vendor_id == vendor_id)
        found.push_back(
            {c.path, c.vendor_id, c.product_id, c.usage_page, c.usage, c.serial, c.port});
    }
    return found;
  }
  HidDevice* Open(const std::string& path) override {
    const int handle = bus_.Open(path);
    return handle == 0 ? nullptr : reinterpret_cast<HidDevice*>(static_cast<std::intptr_t>(handle));
  }
  int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) override {
    return bus_.Write(Number(device), data, length);
  }
  int Read(HidDevice* device, std::uint8_t* data, std::size_t length, int timeout_ms) override {
    return bus_.Read(Number(device), data, length, timeout_ms);
  }
  void Close(HidDevice* device) override { bus_.Close(Number(device)); }
  std::vector<std::uint8_t> ReportDescriptor(const std::string& path) override {
    return path == bus_.path() ? bus_.ReportDescriptor() : std::vector<std::uint8_t>();
  }
  std::string LastError(HidDevice*) override { return "The device is not connected."; }
  bool WritesMayBlock() const override { return writes_may_block_; }

 private:
  static int Number(HidDevice* device) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(device));
  }
  SimBus& bus_;
  bool writes_may_block_;
};

}  // namespace quorvane::sim

// Simulated devices behind the HID services, in one process.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "device/hid_backend.h"
#include "sim/sim_bus.h"

namespace quorvane::sim {

// The simulated bus behind the link's HID interface, for tests that run in one process. More
// than one device may be present, each on its own bus, listed in the order given.
class SimBackend : public HidBackend {
 public:
  explicit SimBackend(SimBus& bus, bool writes_may_block = true)
      : buses_{&bus}, writes_may_block_(writes_may_block) {}
  explicit SimBackend(std::initializer_list<SimBus*> buses) : buses_(buses) {}
  explicit SimBackend(std::vector<SimBus*> buses) : buses_(std::move(buses)) {}
  // A write given up on still closes its handle through this backend: it ends first.
  ~SimBackend() override { EndAbandonedWrites(); }

  // Its devices live in this process alone: no other program can reach them.
  std::string DeviceLockFolder() const override { return {}; }

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) override {
    std::vector<HidDeviceInfo> found;
    for (SimBus* bus : buses_) {
      for (const auto& c : bus->Enumerate()) {
        if (c.vendor_id == vendor_id)
          found.push_back({c.path, c.vendor_id, c.product_id, c.usage_page, c.usage, c.serial,
                           c.port, c.instance});
      }
    }
    return found;
  }
  HidDevice* Open(const std::string& path) override {
    for (std::size_t i = 0; i < buses_.size(); ++i) {
      if (const int handle = buses_[i]->Open(path); handle != 0) return Encode(i, handle);
    }
    return nullptr;
  }
  int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) override {
    return BusOf(device).Write(HandleOf(device), data, length);
  }
  int Read(HidDevice* device, std::uint8_t* data, std::size_t length, int timeout_ms) override {
    return BusOf(device).Read(HandleOf(device), data, length, timeout_ms);
  }
  void Close(HidDevice* device) override { BusOf(device).Close(HandleOf(device)); }
  std::vector<std::uint8_t> ReportDescriptor(const std::string& path) override {
    for (SimBus* bus : buses_) {
      if (path == bus->path()) return bus->ReportDescriptor();
    }
    return {};
  }
  std::string LastError(HidDevice*) override { return "The device is not connected."; }
  bool WritesMayBlock() const override { return writes_may_block_; }
  // The buses' clock: they share one.
  Clock& clock() override { return buses_.empty() ? SystemClock() : buses_.front()->clock(); }

 private:
  // A handle names its bus in the bits above the bus's own handle number.
  static constexpr int kBusShift = 20;
  static HidDevice* Encode(std::size_t bus, int handle) {
    return reinterpret_cast<HidDevice*>(
        static_cast<std::intptr_t>((static_cast<std::intptr_t>(bus) << kBusShift) | handle));
  }
  SimBus& BusOf(HidDevice* device) const {
    return *buses_[static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(device) >> kBusShift)];
  }
  static int HandleOf(HidDevice* device) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(device) & ((1 << kBusShift) - 1));
  }

  std::vector<SimBus*> buses_;
  bool writes_may_block_ = true;
};

}  // namespace quorvane::sim

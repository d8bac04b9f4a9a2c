// The station window's eye on the devices: lists them on a thread of its own and hands each
// change, with what the system would not open, to the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device/device_link.h"
#include "device/hid_backend.h"

namespace quorvane {

// What the system would not open, by path, with its reason.
using OpenErrors = std::map<std::string, std::string>;

// Lists the barcode devices on a thread of its own, every `every`, and tells each change (and
// the first listing) to `seen`, from that thread. A device that appears is opened once to find
// out whether this user may: its loader is left alone, as a job may be about to take it.
class DeviceWatch {
 public:
  using Seen = std::function<void(std::vector<PresentDevice>, OpenErrors)>;
  DeviceWatch(HidBackend& backend, std::uint16_t vendor_id, std::chrono::milliseconds every,
              Seen seen);
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

 private:
  void Run(const std::stop_token& stop);

  HidBackend& backend_;
  std::uint16_t vendor_id_;
  std::chrono::milliseconds every_;
  Seen seen_;
  std::jthread thread_;
};

}  // namespace quorvane

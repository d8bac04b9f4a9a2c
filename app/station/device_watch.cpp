/*
 * Polls the device list and reports it, together with the open errors, whenever it differs from
 * the one reported before. The previous listing and errors live as locals of Run, so they need no
 * lock. The constructor starts the thread and the destructor joins it, so the callback must not
 * wait for the thread that destroys the watch.
 */
#include "app/station/device_watch.h"

#include <algorithm>

namespace quorvane {
namespace {

// Compares position by position: the same devices in another order count as a change.
bool SameDevices(const std::vector<PresentDevice>& a, const std::vector<PresentDevice>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PresentDevice& x, const PresentDevice& y) {
                      return x.info.path == y.info.path && x.mode == y.mode &&
                             x.info.serial == y.info.serial && x.info.port == y.info.port;
                    });
}

}  // namespace

DeviceWatch::DeviceWatch(HidBackend& backend, std::uint16_t vendor_id,
                         std::chrono::milliseconds every, Seen seen)
    : backend_(backend), vendor_id_(vendor_id), every_(every), seen_(std::move(seen)) {
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

DeviceWatch::~DeviceWatch() {
  // Run notices this within one 20 ms slice, unless it is inside a listing or the callback, which
  // finish first.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void DeviceWatch::Run(const std::stop_token& stop) {
  std::vector<PresentDevice> before;
  OpenErrors errors;
  // An empty first listing equals the empty `before`; this flag gets it told all the same.
  bool first = true;
  while (!stop.stop_requested()) {
    std::vector<PresentDevice> present = ListDevices(backend_, vendor_id_);
    if (first || !SameDevices(before, present)) {
      OpenErrors now;
      for (const PresentDevice& device : present) {
        const std::string& path = device.info.path;
        // A known refusal is carried over without a second try; once its path is missing from a
        // told listing, a return is tried afresh.
        if (const auto known = errors.find(path); known != errors.end()) {
          now.insert(*known);
          continue;
        }
        const bool was_there = std::any_of(before.begin(), before.end(),
                                           [&](const auto& d) { return d.info.path == path; });
        if (was_there || device.mode == DiscoveryResult::FoundLoader) continue;
        if (HidDevice* opened = backend_.Open(path)) {
          backend_.Close(opened);
        } else {
          std::string reason = backend_.LastError(nullptr);
          now[path] = reason.empty() ? std::string("no reason given") : reason;
        }
      }
      errors = now;
      seen_(present, errors);
      before = std::move(present);
      first = false;
    }
    // Short slices, so that the window closes without waiting for a whole period.
    const auto until = std::chrono::steady_clock::now() + every_;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace quorvane

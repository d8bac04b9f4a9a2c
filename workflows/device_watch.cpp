#include "workflows/device_watch.h"

#include <algorithm>
#include <utility>

namespace quorvane {

DeviceChanges CompareListings(const std::vector<PresentDevice>& before,
                              std::vector<PresentDevice> now) {
  DeviceChanges changes;
  for (const PresentDevice& gone : before) {
    if (!Lists(now, gone)) changes.removed.push_back(gone);
  }
  for (const PresentDevice& device : now) {
    if (!Lists(before, device)) changes.added.push_back(device);
  }
  changes.present = std::move(now);
  return changes;
}

DeviceWatch::DeviceWatch(HidBackend& backend, std::uint16_t vendor_id,
                         std::chrono::milliseconds every, Seen seen, bool with_unusable)
    : backend_(backend),
      vendor_id_(vendor_id),
      every_(every),
      seen_(std::move(seen)),
      with_unusable_(with_unusable) {
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

DeviceWatch::~DeviceWatch() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

OpenErrors DeviceWatch::OpenErrorsOf(const DeviceChanges& changes, const OpenErrors& known) {
  OpenErrors now;
  for (const PresentDevice& device : changes.present) {
    const std::string& path = device.info.path;
    // A device plugged in again is asked again: its access may have been mended meanwhile.
    if (!Lists(changes.added, device)) {
      if (const auto it = known.find(path); it != known.end()) now.insert(*it);
      continue;
    }
    if (device.mode == DiscoveryResult::FoundLoader) continue;
    if (HidDevice* opened = backend_.Open(path)) {
      backend_.Close(opened);
    } else {
      const std::string reason = backend_.LastError(nullptr);
      now[path] = reason.empty() ? std::string("no reason given") : reason;
    }
  }
  return now;
}

void DeviceWatch::Run(const std::stop_token& stop) {
  std::vector<PresentDevice> before;
  OpenErrors errors;
  for (bool first = true; !stop.stop_requested(); first = false) {
    DeviceChanges changes =
        CompareListings(before, ListDevices(backend_, vendor_id_, with_unusable_));
    changes.first = first;
    if (changes.Any()) {
      errors = OpenErrorsOf(changes, errors);
      seen_(changes, errors);
    }
    before = changes.present;
    // Short slices, so that the watch ends without waiting for a whole period.
    const auto until = std::chrono::steady_clock::now() + every_;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace quorvane

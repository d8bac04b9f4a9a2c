// The one watch over the devices present: every front end that follows plugging and unplugging
// (the station window's table, `devices --watch`, the armed station) compares listings by one
// rule, SameEntry (path, product id, USB port and appearance), so that a device plugged in again
// is an arrival, and one that restarts into its loader leaves and comes back, even where the
// system tells no port and several devices share a serial.
//
//   DeviceWatch watch(backend, DeviceVendorId, std::chrono::milliseconds(500),
//                     [](const DeviceChanges& changes) { ...; });  // on its own thread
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

// What a listing shows against the one before it.
struct DeviceChanges {
  std::vector<PresentDevice> present;  // as listed now
  std::vector<PresentDevice> added;    // entries the listing before did not show
  std::vector<PresentDevice> removed;  // entries of the listing before that this one does not
  bool first = false;                  // the first listing: every device present is "added"
  bool Any() const { return first || !added.empty() || !removed.empty(); }
};

// `now` against `before`, by SameEntry.
DeviceChanges CompareListings(const std::vector<PresentDevice>& before,
                              std::vector<PresentDevice> now);

// What the system would not open, by path, with its reason.
using OpenErrors = std::map<std::string, std::string>;

// Lists the barcode devices on a thread of its own, every `every`, and tells each change (and
// the first listing) to `seen`, from that thread, with what the system would not open. A device
// that appears is opened once to find out whether this user may: its loader is left alone, as a
// job may be about to take it. `with_unusable`: also devices no job can take (see ListDevices).
class DeviceWatch {
 public:
  using Seen = std::function<void(const DeviceChanges&, const OpenErrors&)>;
  DeviceWatch(HidBackend& backend, std::uint16_t vendor_id, std::chrono::milliseconds every,
              Seen seen, bool with_unusable = false);
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

 private:
  void Run(const std::stop_token& stop);
  // What the system would not open among the devices that came, and still of those known.
  OpenErrors OpenErrorsOf(const DeviceChanges& changes, const OpenErrors& known);

  HidBackend& backend_;
  std::uint16_t vendor_id_;
  std::chrono::milliseconds every_;
  Seen seen_;
  bool with_unusable_;
  std::jthread thread_;
};

}  // namespace quorvane

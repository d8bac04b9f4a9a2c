#include "device/device_link.h"

#include <algorithm>

#include "device/report_buffers.h"
#include "device/report_descriptor.h"

namespace quorvane {

DiscoveryResult ModeOfProduct(std::uint16_t product_id) {
  switch (product_id) {
    case LoaderProductId:
      return DiscoveryResult::FoundLoader;
    case ApplicationProductId:
      return DiscoveryResult::FoundApplication;
    case DirectProductId:
      return DiscoveryResult::FoundDirect;
    default:
      return DiscoveryResult::NotFound;
  }
}

bool DeviceCaps::IsVendorInput(std::uint8_t id) const {
  if (input_report_ids.empty()) return true;  // no IDs: every report is the collection's own
  return std::find(input_report_ids.begin(), input_report_ids.end(), id) != input_report_ids.end();
}

DeviceCaps CapsFromDescriptor(std::span<const std::uint8_t> descriptor, std::uint16_t usage_page,
                              std::uint16_t usage) {
#ifdef _WIN32
  // Each collection is a handle of its own: what it reads is the collection's own.
  const DeviceCaps fallback{ReportSize, ReportSize, {}, false};
#else
  // One node carries every collection: answers are told apart by their report ID.
  const DeviceCaps fallback{ReportSize, ReportSize, {ReportId}, false};
#endif
  const auto collections = ParseReportDescriptor(descriptor);
  if (!collections) return fallback;
  for (const CollectionReports& c : *collections) {
    if (c.usage_page != usage_page || c.usage != usage) continue;
    if (c.InputLength() == 0 || c.OutputLength() == 0) return fallback;
    DeviceCaps caps{c.OutputLength(), c.InputLength(), {}, true};
    if (c.uses_report_ids) {
      for (const auto& [id, length] : c.input) caps.input_report_ids.push_back(id);
    }
    return caps;
  }
  return fallback;
}

bool IsMouseOrKeyboard(const HidDeviceInfo& info) {
  const unsigned usage = info.usage_page * 256u + info.usage;
  return usage == 0x0102 || usage == 0x0106;
}

bool DeviceIdentity::Matches(const HidDeviceInfo& info) const {
  if (!serial.empty()) return info.serial == serial;
  if (!port.empty()) return info.port == port;
  return info.path == path;
}

std::string DeviceIdentity::Describe() const {
  return path + " (serial " + (serial.empty() ? "not told" : serial) + ", USB port " +
         (port.empty() ? "not told" : port) + ")";
}

std::vector<PresentDevice> ListDevices(HidBackend& backend, std::uint16_t vendor_id) {
  std::vector<PresentDevice> present;
  for (const HidDeviceInfo& info : backend.Enumerate(vendor_id)) {
    if (info.vendor_id != vendor_id) continue;
    const DiscoveryResult mode = ModeOfProduct(info.product_id);
    if (mode == DiscoveryResult::NotFound || IsMouseOrKeyboard(info)) continue;
    const bool seen = std::any_of(present.begin(), present.end(),
                                  [&](const PresentDevice& d) { return d.info.path == info.path; });
    if (!seen) present.push_back({info, mode});
  }
  return present;
}

const PresentDevice* ChosenDevice(const std::vector<PresentDevice>& present,
                                  const std::string& choice) {
  // A path names one device for sure; a serial number is asked only when no path matches.
  for (const PresentDevice& device : present) {
    if (device.info.path == choice) return &device;
  }
  for (const PresentDevice& device : present) {
    if (!device.info.serial.empty() && device.info.serial == choice) return &device;
  }
  return nullptr;
}

DiscoveryResult DeviceLink::FindDevice() {
  // Each call looks afresh; nothing found by an earlier one is reused.
  const std::vector<PresentDevice> present = ListDevices(*backend_, TargetVendorId);
  present_count = present.size();
  const PresentDevice* found = nullptr;
  if (followed_) {
    const auto it = std::find_if(present.begin(), present.end(), [&](const PresentDevice& d) {
      return followed_->Matches(d.info);
    });
    if (it != present.end()) found = &*it;
  } else if (!device_choice.empty()) {
    found = ChosenDevice(present, device_choice);
  } else if (!present.empty()) {
    found = &present.front();
  }
  if (found == nullptr) {
    CloseDeviceHandles();
    last_found = DiscoveryResult::NotFound;
    return DiscoveryResult::NotFound;
  }
  const HidDeviceInfo& info = found->info;
  DevicePath = info.path;
  identity = found->identity();
  caps = CapsFromDescriptor(backend_->ReportDescriptor(info.path), info.usage_page, info.usage);
  if (found->mode == DiscoveryResult::FoundLoader) {
    // Held until CloseDeviceHandles; whether it opens does not matter to the transfers.
    LoaderHandle.Close();
    LoaderHandle = DeviceHandle(*backend_, backend_->Open(info.path));
  }
  last_found = found->mode;
  return found->mode;
}

void DeviceLink::FollowFoundDevice() {
  if (last_found == DiscoveryResult::NotFound) return;
  const bool knowable = !identity.serial.empty() || !identity.port.empty();
  if (knowable || present_count > 1) {
    followed_ = identity;
  } else {
    followed_.reset();
  }
}

void DeviceLink::CloseDeviceHandles() {
  LoaderHandle.Close();
}

}  // namespace quorvane

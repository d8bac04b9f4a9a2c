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

DiscoveryResult DeviceLink::FindDevice() {
  // Each call looks afresh; nothing found by an earlier one is reused.
  for (const HidDeviceInfo& info : backend_->Enumerate(TargetVendorId)) {
    if (info.vendor_id != TargetVendorId) continue;
    const DiscoveryResult mode = ModeOfProduct(info.product_id);
    if (mode == DiscoveryResult::NotFound || IsMouseOrKeyboard(info)) continue;

    DevicePath = info.path;
    Caps = CapsFromDescriptor(backend_->ReportDescriptor(info.path), info.usage_page, info.usage);
    if (mode == DiscoveryResult::FoundLoader) {
      // Held until CloseDeviceHandles; whether it opens does not matter to the transfers.
      LoaderHandle.Close();
      LoaderHandle = DeviceHandle(*backend_, backend_->Open(info.path));
    }
    LastFound = mode;
    return mode;
  }
  CloseDeviceHandles();
  LastFound = DiscoveryResult::NotFound;
  return DiscoveryResult::NotFound;
}

void DeviceLink::CloseDeviceHandles() {
  LoaderHandle.Close();
}

}  // namespace quorvane

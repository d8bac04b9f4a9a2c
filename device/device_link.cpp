#include "device/device_link.h"

#include "device/report_buffers.h"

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
    // hidapi does not tell a collection's report lengths; the device's are one full report.
    Caps = DeviceCaps{ReportSize, ReportSize};
    if (mode == DiscoveryResult::FoundLoader) {
      // Held until CloseDeviceHandles; whether it opens does not matter to the transfers.
      LoaderHandle.Close();
      LoaderHandle = DeviceHandle(*backend_, backend_->Open(info.path));
    }
    return mode;
  }
  CloseDeviceHandles();
  return DiscoveryResult::NotFound;
}

void DeviceLink::CloseDeviceHandles() {
  LoaderHandle.Close();
}

}  // namespace quorvane

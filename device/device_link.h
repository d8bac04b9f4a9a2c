#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/device_handle.h"

namespace quorvane {

inline constexpr std::uint16_t DeviceVendorId = 0x0581;
inline constexpr std::uint16_t LoaderProductId = 0x0110;
inline constexpr std::uint16_t ApplicationProductId = 0x020C;
inline constexpr std::uint16_t DirectProductId = 0x0115;

enum class DiscoveryResult : std::uint8_t {
  FoundLoader = 0,
  NotFound = 1,
  FoundApplication = 2,
  FoundDirect = 3,
};

// The report lengths of the vendor collection, the report ID byte included, and the IDs its
// input reports come under. Taken from its report descriptor; where none can be had, one
// full report each way with answers under ReportId.
struct DeviceCaps {
  std::size_t output_report_length = 0;
  std::size_t input_report_length = 0;
  std::vector<std::uint8_t> input_report_ids;  // empty: the device uses no report IDs
  bool from_descriptor = false;

  // Whether an input report whose first byte is `id` belongs to the vendor collection.
  bool IsVendorInput(std::uint8_t id) const;
};

// The caps of the collection with this usage in a report descriptor; the fallback when the
// descriptor is empty, malformed or has no such collection.
DeviceCaps CapsFromDescriptor(std::span<const std::uint8_t> descriptor, std::uint16_t usage_page,
                              std::uint16_t usage);

// What the link knows of the device between calls: the vendor collection last found and the
// handle that a discovery of the loader keeps open.
class DeviceLink {
 public:
  explicit DeviceLink(HidBackend& backend) : backend_(&backend) {}

  HidBackend& backend() const { return *backend_; }

  // Looks through the present collections for the device's vendor collection and tells its
  // mode. The first vendor collection of a matching device decides.
  DiscoveryResult FindDevice();

  // Closes the handle a discovery keeps open.
  void CloseDeviceHandles();

  std::uint16_t TargetVendorId = DeviceVendorId;
  std::string DevicePath;
  DeviceCaps Caps;
  // What the last discovery found, for the job's record.
  DiscoveryResult LastFound = DiscoveryResult::NotFound;

  // Whether a discovery of the loader still holds its handle.
  bool HoldsLoaderHandle() const { return LoaderHandle.valid(); }

 private:
  HidBackend* backend_;
  DeviceHandle LoaderHandle;
};

// The mode a product id stands for; NotFound for any other id.
DiscoveryResult ModeOfProduct(std::uint16_t product_id);

// Generic Desktop mouse and keyboard collections, which discovery passes over.
bool IsMouseOrKeyboard(const HidDeviceInfo& info);

}  // namespace quorvane

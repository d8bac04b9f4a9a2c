#include "device/device_link.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "device/device_messages.h"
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
  DeviceCaps fallback{ReportSize, ReportSize, {}, false};
#else
  // One node carries every collection: answers are told apart by their report ID.
  DeviceCaps fallback{ReportSize, ReportSize, {ReportId}, false};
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

bool IsMouseOrKeyboard(std::uint16_t usage_page, std::uint16_t usage) {
  const unsigned both = usage_page * 256u + usage;
  return both == 0x0102 || both == 0x0106;
}

bool IsMouseOrKeyboard(const HidDeviceInfo& info) {
  return IsMouseOrKeyboard(info.usage_page, info.usage);
}

bool SameEntry(const PresentDevice& a, const PresentDevice& b) {
  return a.info.path == b.info.path && a.info.product_id == b.info.product_id &&
         a.info.port == b.info.port && a.info.instance == b.info.instance;
}

bool Lists(const std::vector<PresentDevice>& listing, const PresentDevice& device) {
  return std::any_of(listing.begin(), listing.end(),
                     [&](const PresentDevice& d) { return SameEntry(d, device); });
}

std::string DeviceIdentity::Describe() const {
  return messages::DeviceDescription(path, serial, port);
}

namespace {

// The vendor collection of a path by its report descriptor, written into `device`.
void TakeFromDescriptor(HidBackend& backend, PresentDevice& device) {
  const std::vector<std::uint8_t> descriptor = backend.ReportDescriptor(device.info.path);
  if (descriptor.empty()) {
    device.descriptor = DescriptorState::kNotReadable;
    return;
  }
  const auto collections = ParseReportDescriptor(descriptor);
  if (!collections) {
    device.descriptor = DescriptorState::kMalformed;
    return;
  }
  for (const CollectionReports& c : *collections) {
    if (IsMouseOrKeyboard(c.usage_page, c.usage)) continue;
    if (c.InputLength() == 0 || c.OutputLength() == 0) continue;
    device.info.usage_page = c.usage_page;
    device.info.usage = c.usage;
    device.descriptor = DescriptorState::kRead;
    return;
  }
  device.descriptor = DescriptorState::kNoReportCollection;
}

}  // namespace

std::vector<PresentDevice> ListDevices(HidBackend& backend, std::uint16_t vendor_id,
                                       bool with_unusable) {
  // The paths of the vendor's devices in a mode we know, each with what the system lists of
  // its collections.
  std::vector<std::pair<PresentDevice, std::vector<HidDeviceInfo>>> paths;
  for (const HidDeviceInfo& info : backend.List(vendor_id)) {
    if (info.vendor_id != vendor_id) continue;
    const DiscoveryResult mode = ModeOfProduct(info.product_id);
    if (mode == DiscoveryResult::NotFound) continue;
    const auto it = std::find_if(paths.begin(), paths.end(),
                                 [&](const auto& p) { return p.first.info.path == info.path; });
    if (it == paths.end()) {
      paths.push_back({{info, mode}, {info}});
    } else {
      it->second.push_back(info);
    }
  }
  std::vector<PresentDevice> present;
  for (auto& [device, listed] : paths) {
    TakeFromDescriptor(backend, device);
    if (device.descriptor == DescriptorState::kNotReadable ||
        device.descriptor == DescriptorState::kMalformed) {
      // The system's list decides: its first collection that is neither mouse nor keyboard.
      const auto vendor = std::find_if(listed.begin(), listed.end(), [](const HidDeviceInfo& i) {
        return !IsMouseOrKeyboard(i);
      });
      if (vendor == listed.end()) continue;
      const DescriptorState state = device.descriptor;
      device.info = *vendor;
      device.descriptor = state;
    } else if (device.descriptor == DescriptorState::kNoReportCollection && !with_unusable) {
      continue;
    }
    present.push_back(device);
  }
  return present;
}

namespace {

// The file a path names once symbolic links, "." and ".." are resolved; empty when it names
// none the file system knows (a system's device interface path, say).
std::string ResolvedPath(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return {};
  const auto resolved = std::filesystem::canonical(path, error);
  return error ? std::string() : resolved.string();
}

std::size_t CountSerial(const std::vector<PresentDevice>& present, const std::string& serial) {
  return static_cast<std::size_t>(
      std::count_if(present.begin(), present.end(),
                    [&](const PresentDevice& d) { return d.info.serial == serial; }));
}

}  // namespace

DeviceChoice ChooseDevice(const std::vector<PresentDevice>& present, const std::string& name) {
  if (name.empty()) return {};
  // A path names one device for sure, as written or once resolved.
  for (const PresentDevice& device : present) {
    if (device.info.path == name) return {DeviceChoice::Kind::kFound, &device};
  }
  if (const std::string resolved = ResolvedPath(name); !resolved.empty()) {
    for (const PresentDevice& device : present) {
      if (ResolvedPath(device.info.path) == resolved) return {DeviceChoice::Kind::kFound, &device};
    }
  }
  // Else every device whose port or serial number is the name; more than one is no choice.
  DeviceChoice choice;
  for (const PresentDevice& device : present) {
    if (device.info.port != name && device.info.serial != name) continue;
    if (choice.device != nullptr) return {DeviceChoice::Kind::kAmbiguous, nullptr};
    choice = {DeviceChoice::Kind::kFound, &device};
  }
  return choice;
}

FollowKey FollowKeyFor(const std::vector<PresentDevice>& present, const PresentDevice& device) {
  if (!device.info.port.empty()) return FollowKey::kPort;
  // Alone, whatever loader appears next is it, whatever serial number its loader tells.
  if (present.size() <= 1) return FollowKey::kFirstLoader;
  if (!device.info.serial.empty() && CountSerial(present, device.info.serial) == 1) {
    return FollowKey::kSerial;
  }
  if (device.mode != DiscoveryResult::FoundApplication) return FollowKey::kPath;
  return FollowKey::kIndistinct;
}

std::string ShortName(const PresentDevice& device, const std::vector<PresentDevice>& present) {
  // Told, and carried by no other device.
  const auto unique = [&](std::string HidDeviceInfo::*field) {
    const std::string& value = device.info.*field;
    return !value.empty() && std::count_if(present.begin(), present.end(), [&](const auto& d) {
                               return d.info.*field == value;
                             }) <= 1;
  };
  if (unique(&HidDeviceInfo::port)) return device.info.port;
  if (unique(&HidDeviceInfo::serial)) return device.info.serial;
  return device.info.path;
}

DiscoveryResult DeviceLink::FindDevice() {
  // Each call looks afresh; nothing found by an earlier one is reused.
  found_.present = listing ? listing() : ListDevices(*backend_, TargetVendorId);
  const PresentDevice* found = nullptr;
  const auto first = [&](auto&& is_it) -> const PresentDevice* {
    const auto it = std::find_if(found_.present.begin(), found_.present.end(), is_it);
    return it == found_.present.end() ? nullptr : &*it;
  };
  if (followed_) {
    // Only as it was: another device may take the path once this one is gone.
    found = first([&](const PresentDevice& d) { return SameEntry(d, followed_->entry); });
  } else if (!device_choice.empty()) {
    const DeviceChoice choice = ChooseDevice(found_.present, device_choice);
    if (choice.kind == DeviceChoice::Kind::kFound) found = choice.device;
  } else if (!found_.present.empty()) {
    found = &found_.present.front();
  }
  if (found == nullptr) {
    CloseDeviceHandles();
    found_.last_found = DiscoveryResult::NotFound;
    return DiscoveryResult::NotFound;
  }
  Found(*found);
  return found->mode;
}

void DeviceLink::Found(const PresentDevice& device) {
  const HidDeviceInfo& info = device.info;
  found_.DevicePath = info.path;
  found_.identity = device.identity();
  found_.caps =
      CapsFromDescriptor(backend_->ReportDescriptor(info.path), info.usage_page, info.usage);
  if (device.mode == DiscoveryResult::FoundLoader) {
    // Held until CloseDeviceHandles; whether it opens does not matter to the transfers.
    LoaderHandle.Close();
    LoaderHandle = DeviceHandle(*backend_, backend_->Open(info.path));
  }
  found_.last_found = device.mode;
}

void DeviceLink::FollowAsFound() {
  followed_.reset();
  if (const PresentDevice* found = FoundEntry(); found != nullptr) {
    followed_ = Followed{*found};
  }
}

const PresentDevice* DeviceLink::FoundEntry() const {
  const auto it =
      std::find_if(found_.present.begin(), found_.present.end(),
                   [&](const PresentDevice& d) { return d.info.path == found_.DevicePath; });
  if (found_.last_found == DiscoveryResult::NotFound || it == found_.present.end()) return nullptr;
  return &*it;
}

DiscoveryResult DeviceLink::TakeDevice(const PresentDevice& device,
                                       std::vector<PresentDevice> present) {
  followed_.reset();
  found_.present = std::move(present);
  Found(device);
  followed_ = Followed{device};
  return device.mode;
}

void DeviceLink::CloseDeviceHandles() {
  LoaderHandle.Close();
}

}  // namespace quorvane

#include "cli/device_choice.h"

#include <vector>

#include "cli/job_record.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

std::string ListPresent(const std::vector<PresentDevice>& present) {
  std::string text = "Barcode devices present:\n";
  for (const PresentDevice& device : present) text += "  " + DeviceLine(device) + "\n";
  return text;
}

}  // namespace

std::string DeviceLine(const PresentDevice& device) {
  char product[8];
  std::snprintf(product, sizeof product, "0x%04x", static_cast<unsigned>(device.info.product_id));
  return ForTerminal(device.info.path) + "  " + ModeWord(device.mode) + "  " + product + "  " +
         (device.info.serial.empty() ? "no serial" : "serial " + ForTerminal(device.info.serial)) +
         "  " + (device.info.port.empty() ? "port not told" : "port " + device.info.port);
}

std::optional<DeviceRefusal> SettleDevice(DeviceLink& link, const std::string& choice) {
  const std::vector<PresentDevice> present = ListDevices(link.backend(), link.TargetVendorId);
  const PresentDevice* chosen = nullptr;
  if (choice.empty()) {
    // None present: the job goes on and tells so in its own words.
    if (present.size() <= 1) return std::nullopt;
    return DeviceRefusal{"ambiguous-device",
                         std::to_string(present.size()) +
                             " barcode devices are present; name the one to work on with "
                             "--device PATH, --device PORT or --device SERIAL\n" +
                             ListPresent(present)};
  }
  const DeviceChoice named = ChooseDevice(present, choice);
  switch (named.kind) {
    case DeviceChoice::Kind::kNone:
      return DeviceRefusal{"no-device",
                           "no barcode device has the path, USB port or serial number '" +
                               ForTerminal(choice) + "'\n" +
                               (present.empty() ? std::string() : ListPresent(present))};
    case DeviceChoice::Kind::kAmbiguous:
      return DeviceRefusal{"ambiguous-device",
                           "more than one barcode device answers to '" + ForTerminal(choice) +
                               "'; name one by its path or USB port\n" + ListPresent(present)};
    case DeviceChoice::Kind::kFound:
      chosen = named.device;
      break;
  }
  if (chosen->mode == DiscoveryResult::FoundApplication &&
      FollowKeyFor(present, *chosen) == FollowKey::kIndistinct) {
    return DeviceRefusal{
        "ambiguous-device",
        "the device at " + ForTerminal(chosen->info.path) +
            " must restart into its loader, and then it cannot be told apart from the others "
            "(the system tells no USB port, and its serial number is missing or not its own); "
            "nothing was sent. Unplug the other devices and start again.\n" +
            ListPresent(present)};
  }
  // The job's first discovery takes exactly this device.
  link.device_choice = chosen->info.path;
  return std::nullopt;
}

void TellRefusal(const DeviceRefusal& refusal, std::FILE* err) {
  std::fprintf(err, "quorvane-cli: %s", refusal.message.c_str());
}

}  // namespace quorvane::cli

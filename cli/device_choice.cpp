#include "cli/device_choice.h"

#include <vector>

#include "cli/job_record.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

void ListPresent(const std::vector<PresentDevice>& present, std::FILE* err) {
  std::fputs("Barcode devices present:\n", err);
  for (const PresentDevice& device : present) {
    std::fprintf(err, "  %s\n", DeviceLine(device).c_str());
  }
}

}  // namespace

std::string DeviceLine(const PresentDevice& device) {
  char product[8];
  std::snprintf(product, sizeof product, "0x%04x", static_cast<unsigned>(device.info.product_id));
  return ForTerminal(device.info.path) + "  " + ModeWord(device.mode) + "  " + product + "  " +
         (device.info.serial.empty() ? "no serial" : "serial " + ForTerminal(device.info.serial)) +
         "  " + (device.info.port.empty() ? "port not told" : "port " + device.info.port);
}

std::optional<Outcome> SettleDevice(DeviceLink& link, const std::string& choice, std::FILE* err) {
  const std::vector<PresentDevice> present = ListDevices(link.backend(), link.TargetVendorId);
  if (choice.empty()) {
    if (present.size() <= 1) return std::nullopt;
    std::fprintf(err,
                 "quorvane-cli: %zu barcode devices are present; name the one to work on with "
                 "--device PATH or --device SERIAL\n",
                 present.size());
    ListPresent(present, err);
    return Outcome::kUsage;
  }
  const PresentDevice* chosen = ChosenDevice(present, choice);
  if (chosen == nullptr) {
    std::fprintf(err, "quorvane-cli: no barcode device has the path or serial number '%s'\n",
                 ForTerminal(choice).c_str());
    if (!present.empty()) ListPresent(present, err);
    return Outcome::kFailure;
  }
  if (chosen->mode == DiscoveryResult::FoundApplication && chosen->info.serial.empty() &&
      chosen->info.port.empty()) {
    // Alone, it is the device found after the restart, as without a name.
    if (present.size() == 1) return std::nullopt;
    std::fprintf(err,
                 "quorvane-cli: the device at %s tells neither a serial number nor its USB port, "
                 "so it cannot be told apart from the others once it restarts into its loader; "
                 "unplug the others and name none\n",
                 ForTerminal(chosen->info.path).c_str());
    return Outcome::kFailure;
  }
  link.device_choice = choice;
  return std::nullopt;
}

}  // namespace quorvane::cli

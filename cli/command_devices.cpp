// quorvane-cli devices: the barcode devices present, with their mode.
#include <set>
#include <string>

#include "cli/command.h"
#include "cli/terminal_text.h"
#include "device/device_link.h"
#include "device/hidapi_backend.h"

namespace quorvane::cli {
namespace {

const char* ModeName(DiscoveryResult mode) {
  switch (mode) {
    case DiscoveryResult::FoundLoader:
      return "loader";
    case DiscoveryResult::FoundApplication:
      return "application";
    case DiscoveryResult::FoundDirect:
      return "direct";
    case DiscoveryResult::NotFound:
      break;
  }
  return "unknown";
}

}  // namespace

void PrintDevicesHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli devices\n"
      "\n"
      "Lists the barcode devices present (USB vendor 0581): one line each with the path of\n"
      "its vendor collection, its mode (application, loader or direct) and its product id.\n"
      "A device whose report descriptor cannot be read is said so: the link then assumes\n"
      "64-byte reports with answers under report ID 0xBA.\n"
      "\n"
      "Exit status: 0 at least one found, 1 none found, 2 usage error.\n",
      to);
}

Outcome RunDevices(Args args, Console& console) {
  if (!args.empty() && !(args.size() == 1 && args[0] == "--")) {
    std::fprintf(console.err, "quorvane-cli: devices takes no arguments\n");
    PrintDevicesHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  std::set<std::string> seen;
  bool unopenable = false;
  for (const HidDeviceInfo& info : backend.Enumerate(DeviceVendorId)) {
    const DiscoveryResult mode = ModeOfProduct(info.product_id);
    if (mode == DiscoveryResult::NotFound || IsMouseOrKeyboard(info)) continue;
    if (!seen.insert(info.path).second) continue;  // the first vendor collection of a path
    std::fprintf(console.out, "%s  %s  0x%04x\n", ForTerminal(info.path).c_str(), ModeName(mode),
                 static_cast<unsigned>(info.product_id));
    const DeviceCaps caps =
        CapsFromDescriptor(backend.ReportDescriptor(info.path), info.usage_page, info.usage);
    if (!caps.from_descriptor) {
      std::fputs(
          "  report descriptor not readable: 64-byte reports, answers under report ID "
          "0xBA assumed\n",
          console.out);
    }
    if (HidDevice* device = backend.Open(info.path)) {
      backend.Close(device);
    } else {
      unopenable = true;
      std::fprintf(console.out, "  cannot be opened: %s\n",
                   ForTerminal(backend.LastError(nullptr)).c_str());
    }
  }
  if (unopenable) {
#ifdef __linux__
    std::fputs(
        "A device that cannot be opened usually lacks the access rule: install\n"
        "packaging/linux/70-quorvane.rules into /etc/udev/rules.d/, run\n"
        "'sudo udevadm control --reload && sudo udevadm trigger', then plug the device in again.\n",
        console.out);
#endif
  }
  if (seen.empty()) {
    std::fputs("No barcode device found.\n", console.out);
    return Outcome::kFailure;
  }
  return Outcome::kSuccess;
}

}  // namespace quorvane::cli

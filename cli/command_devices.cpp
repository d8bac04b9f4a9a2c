// quorvane-cli devices: the barcode devices present, with their mode.
#include <set>
#include <string>

#include "cli/command.h"
#include "cli/job_record.h"
#include "cli/terminal_text.h"
#include "device/device_link.h"
#include "device/hidapi_backend.h"

namespace quorvane::cli {

void PrintDevicesHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli devices [--json]\n"
      "\n"
      "Lists the barcode devices present (USB vendor 0581): one line each with the path of\n"
      "its vendor collection, its mode (application, loader or direct) and its product id.\n"
      "A device whose report descriptor cannot be read is said so: the link then assumes\n"
      "64-byte reports with answers under report ID 0xBA.\n"
      "\n"
      "  --json  print one JSON document with every device\n"
      "\n"
      "Exit status: 0 at least one found, 1 none found, 2 usage error.\n",
      to);
}

Outcome RunDevices(Args args, Console& console) {
  bool json = false;
  for (const std::string_view arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg != "--") {
      std::fprintf(console.err, "quorvane-cli: devices takes only --json\n");
      PrintDevicesHelp(console.err);
      return Outcome::kUsage;
    }
  }
  HidapiBackend backend;
  std::set<std::string> seen;
  nlohmann::json listed = nlohmann::json::array();
  bool unopenable = false;
  for (const HidDeviceInfo& info : backend.Enumerate(DeviceVendorId)) {
    const DiscoveryResult mode = ModeOfProduct(info.product_id);
    if (mode == DiscoveryResult::NotFound || IsMouseOrKeyboard(info)) continue;
    if (!seen.insert(info.path).second) continue;  // the first vendor collection of a path
    const DeviceCaps caps =
        CapsFromDescriptor(backend.ReportDescriptor(info.path), info.usage_page, info.usage);
    std::string open_error;
    if (HidDevice* device = backend.Open(info.path)) {
      backend.Close(device);
    } else {
      unopenable = true;
      open_error = backend.LastError(nullptr);
    }
    char product[8];
    std::snprintf(product, sizeof product, "0x%04x", static_cast<unsigned>(info.product_id));
    if (json) {
      listed.push_back({{"path", JsonText(info.path)},
                        {"mode", ModeWord(mode)},
                        {"product_id", product},
                        {"descriptor_read", caps.from_descriptor},
                        {"report_lengths", {caps.output_report_length, caps.input_report_length}},
                        {"open_error", open_error.empty() ? nlohmann::json(nullptr)
                                                          : nlohmann::json(JsonText(open_error))}});
      continue;
    }
    std::fprintf(console.out, "%s  %s  %s\n", ForTerminal(info.path).c_str(), ModeWord(mode),
                 product);
    if (!caps.from_descriptor) {
      std::fputs(
          "  report descriptor not readable: 64-byte reports, answers under report ID "
          "0xBA assumed\n",
          console.out);
    }
    if (!open_error.empty()) {
      std::fprintf(console.out, "  cannot be opened: %s\n", ForTerminal(open_error).c_str());
    }
  }
  if (json) {
    PrintJson(console.out, {{"command", "devices"}, {"devices", listed}});
    return seen.empty() ? Outcome::kFailure : Outcome::kSuccess;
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

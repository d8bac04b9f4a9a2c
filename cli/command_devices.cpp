// quorvane-cli devices: the barcode devices present, with their mode.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/os.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "device/device_link.h"
#include "device/device_messages.h"
#include "device/hidapi_backend.h"
#include "workflows/loader_entry.h"

namespace quorvane::cli {

void PrintDevicesHelp(const CLI::App& command, std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli devices [--watch] [--json]\n"
      "\n"
      "Lists the barcode devices present (USB vendor 0581): one line each with the path of\n"
      "its vendor collection, its mode (application, loader or direct), its product id, its\n"
      "serial number and the USB port it sits on, where the system tells them. The path or\n"
      "the serial number names the device for --device.\n"
      "A device whose report descriptor cannot be read is said so: the link then assumes\n"
      "64-byte reports with answers under report ID 0xBA.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  std::fputs(
      "\n"
      "Example: quorvane-cli devices --watch\n",
      to);
  PrintExitCodes(to);
}

namespace {

const char* DescriptorWord(DescriptorState state) {
  switch (state) {
    case DescriptorState::kRead:
      return "read";
    case DescriptorState::kNotReadable:
      return "not-readable";
    case DescriptorState::kMalformed:
      return "malformed";
    case DescriptorState::kNoReportCollection:
      return "no-report-collection";
  }
  return "not-readable";
}

struct DevicesOptions {
  bool json = false;
  bool watch = false;
  std::vector<std::string> names;  // devices takes none
};

nlohmann::json WatchedJson(const char* event, const PresentDevice& device) {
  return {{"event", event}, {"device", PresentDeviceJson(device)}};
}

bool Same(const PresentDevice& a, const PresentDevice& b) {
  return a.info.path == b.info.path && a.mode == b.mode;
}

bool Among(const std::vector<PresentDevice>& devices, const PresentDevice& device) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const PresentDevice& d) { return Same(d, device); });
}

// The devices present, then one line per change (a device in another mode is another line),
// until a signal ends it.
Outcome WatchDevices(const DevicesOptions& options, Console& console, HidBackend& backend) {
  StopRequest stop;
  InterruptListener interrupts(stop);
  std::vector<PresentDevice> seen;
  const auto tell = [&](const char* event, const char* mark, const PresentDevice& device) {
    if (options.json) {
      PrintJsonLine(console, WatchedJson(event, device));
    } else {
      if (*mark == '\0') {
        std::fprintf(console.out, "%s\n", DeviceLine(device).c_str());
      } else {
        std::fprintf(console.out, "[%s] %s %s\n", TimeOfDay().c_str(), mark,
                     DeviceLine(device).c_str());
      }
      std::fflush(console.out);
    }
  };
  for (bool first = true; !stop.Requested(); first = false) {
    const std::vector<PresentDevice> present = ListDevices(backend, DeviceVendorId, true);
    for (const PresentDevice& gone : seen) {
      if (!Among(present, gone)) tell("device-removed", "-", gone);
    }
    for (const PresentDevice& device : present) {
      if (!Among(seen, device))
        tell(first ? "device-present" : "device-added", first ? "" : "+", device);
    }
    if (first && !options.json) {
      if (present.empty()) std::fputs("No barcode device found.\n", console.out);
      std::fputs("Watching for changes; Ctrl+C ends.\n", console.out);
      std::fflush(console.out);
    }
    seen = present;
    for (int slice = 0; slice < 10 && !stop.Requested(); ++slice) SleepPause(50);
  }
  return Outcome::kInterrupted;
}

Outcome RunDevices(const DevicesOptions& options, Console& console) {
  const bool json = options.json;
  if (!options.names.empty()) {
    std::fprintf(console.err, "quorvane-cli: devices takes only --json and --watch\n");
    TryHelp(console.err, "devices");
    return Outcome::kUsage;
  }
  std::optional<HidapiBackend> system;
  HidBackend& backend = BackendOf(console, system);
  if (options.watch) return WatchDevices(options, console, backend);
  const std::vector<PresentDevice> present =
      ListDevices(backend, DeviceVendorId, /*with_unusable=*/true);
  nlohmann::json listed = nlohmann::json::array();
  bool unopenable = false;
  for (const PresentDevice& device : present) {
    const HidDeviceInfo& info = device.info;
    const DiscoveryResult mode = device.mode;
    const DeviceCaps caps =
        CapsFromDescriptor(backend.ReportDescriptor(info.path), info.usage_page, info.usage);
    std::string open_error;
    if (HidDevice* opened = backend.Open(info.path)) {
      backend.Close(opened);
    } else {
      unopenable = true;
      open_error = backend.LastError(nullptr);
    }
    const std::string product = HexText(info.product_id, 4, HexCase::kLower);
    if (json) {
      listed.push_back({{"path", JsonName(info.path)},
                        {"mode", ModeWord(mode)},
                        {"product_id", product},
                        {"serial", JsonName(info.serial)},
                        {"port", JsonName(info.port)},
                        {"descriptor_read", caps.from_descriptor},
                        {"descriptor", DescriptorWord(device.descriptor)},
                        {"report_lengths", {caps.output_report_length, caps.input_report_length}},
                        {"open_error", JsonName(open_error)}});
      continue;
    }
    std::fprintf(console.out, "%s\n", DeviceLine(device).c_str());
    switch (device.descriptor) {
      case DescriptorState::kRead:
        break;
      case DescriptorState::kNotReadable:
        std::fputs(
            "  report descriptor not readable: 64-byte reports, answers under report ID "
            "0xBA assumed\n",
            console.out);
        break;
      case DescriptorState::kMalformed:
        std::fputs(
            "  report descriptor malformed: 64-byte reports, answers under report ID 0xBA "
            "assumed\n",
            console.out);
        break;
      case DescriptorState::kNoReportCollection:
        std::fputs(
            "  no collection with input and output reports (only mouse or keyboard): no job "
            "takes this one\n",
            console.out);
        break;
    }
    if (!open_error.empty()) {
      std::fprintf(console.out, "  cannot be opened: %s\n", NameForTerminal(open_error).c_str());
    }
  }
  if (json) {
    PrintJson(console, {{"command", "devices"},
                        {"result", present.empty() ? "no-device" : "ok"},
                        {"devices", listed},
                        {"log", nlohmann::json::array()}});
    return present.empty() ? Outcome::kNoDevice : Outcome::kSuccess;
  }
  if (unopenable && os::DeviceAccessByRules()) {
    std::fprintf(console.out, "A device that cannot be opened usually lacks access. %s\n",
                 messages::AccessRuleAdvice().c_str());
  }
  if (present.empty()) {
    std::fputs("No barcode device found.\n", console.out);
    return Outcome::kNoDevice;
  }
  return Outcome::kSuccess;
}

}  // namespace

CommandRun AddDevices(CLI::App& command) {
  auto options = std::make_shared<DevicesOptions>();
  command.add_flag("--json", options->json, "print one JSON document with every device");
  command.add_flag("--watch", options->watch,
                   "then one line per device plugged in (+) or out (-), until Ctrl+C; with "
                   "--json, JSON Lines: device-present, device-added, device-removed");
  command.add_option("names", options->names);
  return [options](Console& console) { return RunDevices(*options, console); };
}

}  // namespace quorvane::cli

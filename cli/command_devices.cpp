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
#include "cli/json_output.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "device/device_link.h"
#include "device/device_messages.h"
#include "device/hidapi_backend.h"
#include "workflows/device_watch.h"
#include "workflows/loader_entry.h"

namespace quorvane::cli {

void PrintDevicesHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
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
  PrintHelpText(
      "\n"
      "Example: quorvane-cli devices --watch\n",
      to);
  PrintExitCodes(to);
}

namespace {

// These words are values of the "descriptor" field in the JSON document, so changing one changes
// what scripts read. The switch has no default, which lets a compiler warn about a new state left
// out; the last return covers a value outside the enum.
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
  // Positional words are collected so that RunDevices can refuse them with its own complaint and a
  // usage outcome.
  std::vector<std::string> names;  // devices takes none
};

nlohmann::json WatchedJson(const char* event, const PresentDevice& device) {
  return {{"event", event}, {"device", PresentDeviceJson(device)}};
}

// The devices present, then one line per change, until a signal ends it: a device plugged in
// again, or restarting into its loader, leaves and comes back (see DeviceWatch).
Outcome WatchDevices(const DevicesOptions& options, Console& console, HidBackend& backend) {
  // The order of the locals matters: they are destroyed in reverse, so the watch goes before the
  // `tell` it calls and before the stop request. This function's own loop only sleeps, so the
  // watch has to report changes without its help.
  StopRequest stop;
  InterruptListener interrupts(stop);
  const auto tell = [&](const char* event, const char* mark, const PresentDevice& device,
                        const std::vector<PresentDevice>& present) {
    if (options.json) {
      PrintJsonLine(console, WatchedJson(event, device));
      return;
    }
    const std::string line = DeviceLine(device, ShortName(device, present), console.language);
    // An empty mark stands for a device that was there at the start: its line carries no time and
    // no sign. Later changes print as "[time] + device" or "[time] - device".
    if (*mark == '\0') {
      std::fprintf(console.out, "%s\n", line.c_str());
    } else {
      std::fprintf(console.out, "[%s] %s %s\n", TimeOfDay().c_str(), mark, line.c_str());
    }
    // Flushed after each line, because output into a pipe or a file is block buffered and a change
    // would otherwise show up much later.
    std::fflush(console.out);
  };
  const DeviceWatch watch(
      backend, DeviceVendorId, std::chrono::milliseconds(500),
      [&](const DeviceChanges& changes, const OpenErrors&) {
        // Removals are told before additions, so a device that left and came back within one set
        // of changes reads as "-" and then "+".
        for (const PresentDevice& gone : changes.removed) {
          tell("device-removed", "-", gone, changes.present);
        }
        for (const PresentDevice& device : changes.added) {
          tell(changes.first ? "device-present" : "device-added", changes.first ? "" : "+", device,
               changes.present);
        }
        // The first report closes with these hints, once, and says so when nothing is plugged in.
        // With --json they are left out, as each line there must be a JSON value; an empty start
        // then prints nothing.
        if (changes.first && !options.json) {
          if (changes.present.empty()) std::fputs("No barcode device found.\n", console.out);
          std::fputs("Watching for changes; Ctrl+C ends.\n", console.out);
          std::fflush(console.out);
        }
      },
      /*with_unusable=*/true);
  while (!stop.Requested()) SleepPause(50);
  // A stop request is the only way out of the loop, so a watch never ends as kSuccess. Ctrl+C
  // (SIGINT, 2) thus gives exit code 128 + 2 = 130.
  return Outcome::kInterrupted;
}

// A device present, as `devices` tells it: found once, then shown as text or as JSON.
struct ListedDevice {
  PresentDevice device;
  DeviceCaps caps;
  std::string open_error;  // empty when it could be opened
};

std::vector<ListedDevice> ListPresent(HidBackend& backend) {
  std::vector<ListedDevice> listed;
  // Devices that no job can take are asked for as well, so that the listing can say why they are
  // passed over. The loop variable is not const because each device is moved out of the returned
  // list.
  for (PresentDevice& device : ListDevices(backend, DeviceVendorId, /*with_unusable=*/true)) {
    // From here on only entry.device may be read: `device` has been moved from.
    ListedDevice entry{std::move(device), {}, {}};
    entry.caps = CapsFromDescriptor(backend.ReportDescriptor(entry.device.info.path),
                                    entry.device.info.usage_page, entry.device.info.usage);
    // Opened only to learn whether it can be, and closed at once. On failure there is no handle to
    // ask, so LastError gets a null pointer; it is read right away, before another backend call
    // can replace the text.
    if (HidDevice* opened = backend.Open(entry.device.info.path)) {
      backend.Close(opened);
    } else {
      entry.open_error = backend.LastError(nullptr);
    }
    listed.push_back(std::move(entry));
  }
  return listed;
}

nlohmann::json DevicesJson(const std::vector<ListedDevice>& listed) {
  nlohmann::json devices = nlohmann::json::array();
  for (const ListedDevice& entry : listed) {
    const HidDeviceInfo& info = entry.device.info;
    devices.push_back(
        {{"path", JsonName(info.path)},
         {"mode", ModeWord(entry.device.mode)},
         {"product_id", HexText(info.product_id, 4, HexCase::kLower)},
         {"serial", JsonName(info.serial)},
         {"port", JsonName(info.port)},
         {"descriptor_read", entry.caps.from_descriptor},
         {"descriptor", DescriptorWord(entry.device.descriptor)},
         {"report_lengths", {entry.caps.output_report_length, entry.caps.input_report_length}},
         {"open_error", JsonName(entry.open_error)}});
  }
  return {{"command", "devices"},
          {"result", listed.empty() ? "no-device" : "ok"},
          {"devices", devices},
          {"log", nlohmann::json::array()}};
}

// What the report descriptor told, where the link does not take it as it is.
const char* DescriptorNote(DescriptorState state) {
  switch (state) {
    case DescriptorState::kRead:
      break;
    case DescriptorState::kNotReadable:
      return "report descriptor not readable: 64-byte reports, answers under report ID 0xBA "
             "assumed";
    case DescriptorState::kMalformed:
      return "report descriptor malformed: 64-byte reports, answers under report ID 0xBA "
             "assumed";
    case DescriptorState::kNoReportCollection:
      return "no collection with input and output reports (only mouse or keyboard): no job "
             "takes this one";
  }
  // Null means there is nothing to add: the descriptor was read and is used as it is.
  return nullptr;
}

void PrintDevices(const std::vector<ListedDevice>& listed, std::FILE* out,
                  const Language& language) {
  bool unopenable = false;
  std::vector<PresentDevice> present;
  // The full list is built before the first line is printed, since ShortName takes all present
  // devices along with the one it names.
  for (const ListedDevice& entry : listed) present.push_back(entry.device);
  for (const ListedDevice& entry : listed) {
    WriteWrapped(out, "", DeviceLine(entry.device, ShortName(entry.device, present), language),
                 "    ");
    if (const char* note = DescriptorNote(entry.device.descriptor)) {
      WriteWrapped(out, "  ", note, "    ");
    }
    if (!entry.open_error.empty()) {
      unopenable = true;
      WriteWrapped(out, "  cannot be opened: ", NameForTerminal(entry.open_error), "    ");
    }
  }
  // The advice is printed once after the whole list, however many devices failed to open, and only
  // on a system where access is granted by rules.
  if (unopenable && os::DeviceAccessByRules()) {
    std::fprintf(out, "A device that cannot be opened usually lacks access. %s\n",
                 messages::AccessRuleAdvice().c_str());
  }
  if (listed.empty()) std::fputs("No barcode device found.\n", out);
}

Outcome RunDevices(const DevicesOptions& options, Console& console) {
  if (!options.names.empty()) {
    Complain(console, "devices takes only --json and --watch");
    TryHelp(console.err, "devices");
    return Outcome::kUsage;
  }
  // Declared here because the backend reference may point into it: BackendOf fills it when the
  // console names no backend of its own. It must outlive both the watch and the listing.
  std::optional<HidapiBackend> system;
  HidBackend& backend = BackendOf(console, system);
  // Watching takes its own path and does not go through ListPresent, so it makes no trial opening
  // and shows no open errors.
  if (options.watch) return WatchDevices(options, console, backend);
  const std::vector<ListedDevice> listed = ListPresent(backend);
  if (options.json) {
    PrintJson(console, DevicesJson(listed));
  } else {
    PrintDevices(listed, console.out, console.language);
  }
  // The outcome is the same for text and JSON: a script gets exit code 3 when no device is
  // present. A device that is listed but cannot be opened still counts as success.
  return listed.empty() ? Outcome::kNoDevice : Outcome::kSuccess;
}

}  // namespace

CommandRun AddDevices(CLI::App& command) {
  auto options = std::make_shared<DevicesOptions>();
  command.add_flag("--json", options->json, "print one JSON document with every device");
  command.add_flag("--watch", options->watch,
                   "then one line per device plugged in (+) or out (-), until Ctrl+C; with "
                   "--json, JSON Lines: device-present, device-added, device-removed");
  // Registered without dashes, so it takes the bare words. Without it they would fail in the
  // parser and never reach the check in RunDevices.
  command.add_option("names", options->names);
  return [options](Console& console) { return RunDevices(*options, console); };
}

}  // namespace quorvane::cli

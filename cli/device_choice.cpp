#include "cli/device_choice.h"

#include <cstdlib>
#include <vector>

#include "base/hex.h"
#include "cli/job_record.h"
#include "cli/terminal_text.h"
#include "workflows/workflow_messages.h"

namespace quorvane::cli {

std::string ListPresent(const std::vector<PresentDevice>& present) {
  std::string text = "Barcode devices present:\n";
  for (const PresentDevice& device : present) text += "  " + DeviceLine(device) + "\n";
  return text;
}

std::string DeviceLine(const PresentDevice& device) {
  const std::string product = HexText(device.info.product_id, 4, HexCase::kLower);
  return NameForTerminal(device.info.path) + "  " + ModeWord(device.mode) + "  " + product + "  " +
         (device.info.serial.empty() ? "no serial"
                                     : "serial " + NameForTerminal(device.info.serial)) +
         "  " + (device.info.port.empty() ? "port not told" : "port " + device.info.port);
}

std::optional<DeviceRefusal> RefusalOf(const StationChoice& choice) {
  const std::string name = NameForTerminal(choice.name);
  const std::vector<PresentDevice>& present = choice.present;
  const std::string listed = present.empty() ? "" : ListPresent(present);
  switch (choice.refusal) {
    case StationChoice::Refusal::kNone:
      return std::nullopt;
    case StationChoice::Refusal::kNoDevice:
      if (choice.name.empty()) {
        return DeviceRefusal{Outcome::kNoDevice, "--all: no barcode device is present\n"};
      }
      return DeviceRefusal{
          Outcome::kNoDevice,
          "no barcode device has the path, USB port or serial number '" + name + "'\n" + listed};
    case StationChoice::Refusal::kAmbiguous:
      return DeviceRefusal{Outcome::kAmbiguousDevice,
                           "more than one barcode device answers to '" + name +
                               "'; name one by its path or USB port\n" + listed};
    case StationChoice::Refusal::kTwice:
      return DeviceRefusal{Outcome::kUsage,
                           "'" + name + "' names a device another --device names already\n"};
    case StationChoice::Refusal::kSeveral:
      return DeviceRefusal{Outcome::kAmbiguousDevice,
                           std::to_string(present.size()) +
                               " barcode devices are present; name the one to work on with "
                               "--device PATH, --device PORT or --device SERIAL\n" +
                               listed};
    case StationChoice::Refusal::kIndistinct:
      // The job's own refusal, told before it instead of by it.
      return DeviceRefusal{Outcome::kAmbiguousDevice,
                           std::to_string(present.size()) + messages::kIndistinctDevices + "\n" +
                               listed + messages::kHowToChooseOne + "\n"};
  }
  return std::nullopt;
}

Outcome EndRefused(const DeviceRefusal& refusal, JobRecord& record, Console& console) {
  Complain(console, refusal.message);
  std::string message = refusal.message;
  if (message.ends_with('\n')) message.pop_back();
  return record.Finish(refusal.outcome, ResultWord(refusal.outcome), nullptr, nullptr, nullptr,
                       console, message);
}

bool RecordTargetFits(JobRecord& record, const std::vector<std::string>& others, Console& console) {
  if (const Status target = record.Prepare(others); !target) {
    Complain(console, "cannot keep the record: " + NameForTerminal(target.error().message));
    return false;
  }
  return true;
}

}  // namespace quorvane::cli

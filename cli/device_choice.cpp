/*
 * Turns the devices present, and the choice made among them, into text for the terminal, and a
 * refused choice into the outcome the command ends with. RefusalOf builds the message and appends
 * the device list from ListPresent, whose lines come from DeviceLine; EndRefused prints that
 * message and passes it to the job record. RecordTargetFits prepares the same record and has to
 * run before EndRefused if the line is to reach the station's own log, because Finish relies on
 * the state folder found by Prepare. Device names, serial numbers and paths go through
 * NameForTerminal before they are shown.
 */
#include "cli/device_choice.h"

#include <cstdlib>
#include <vector>

#include "base/hex.h"
#include "base/translatable.h"
#include "cli/job_record.h"
#include "cli/terminal_text.h"
#include "workflows/workflow_messages.h"

namespace quorvane::cli {

std::string ListPresent(const std::vector<PresentDevice>& present) {
  std::string text = "Barcode devices present:\n";
  for (const PresentDevice& device : present) {
    // The short name depends on the whole list, so each device is named against all of `present`.
    // No language is passed, so these lines use DeviceLine's default one.
    text += "  " + DeviceLine(device, ShortName(device, present)) + "\n";
  }
  return text;
}

namespace {

// A device's state in a shop's words, and what it needs.
const char* StateWords(DiscoveryResult mode) {
  // The words are returned untranslated; DeviceLine looks them up under the same "Cli" context. A
  // mode that no case names gets the same words as NotFound.
  switch (mode) {
    case DiscoveryResult::FoundApplication:
      return QUORVANE_TRANSLATABLE("Cli", "in use, ready to be loaded");
    case DiscoveryResult::FoundLoader:
      return QUORVANE_TRANSLATABLE(
          "Cli", "in its loading mode: press its button twice to use it, or load it");
    case DiscoveryResult::FoundDirect:
      return QUORVANE_TRANSLATABLE("Cli", "ready to be loaded as it is (direct mode)");
    case DiscoveryResult::NotFound:
      break;
  }
  return QUORVANE_TRANSLATABLE("Cli", "not answering as a barcode device");
}

}  // namespace

std::string DeviceLine(const PresentDevice& device, const std::string& name,
                       const Language& language) {
  const HidDeviceInfo& info = device.info;
  const auto words = [&](const char* text) { return language.Translate("Cli", text); };
  const std::string serial =
      info.serial.empty()
          ? words(QUORVANE_TRANSLATABLE("Cli", "no serial number"))
          : Fill(words(QUORVANE_TRANSLATABLE("Cli", "serial %1")), {NameForTerminal(info.serial)});
  const std::string port =
      info.port.empty() ? words(QUORVANE_TRANSLATABLE("Cli", "the system tells no USB port"))
                        : Fill(words(QUORVANE_TRANSLATABLE("Cli", "USB port %1")), {info.port});
  // The product id is padded to four lower-case hex digits, so 0x20c is shown as 0x020c.
  return NameForTerminal(name) + ": " + words(StateWords(device.mode)) + "  (" +
         NameForTerminal(info.path) + ", " +
         Fill(words(QUORVANE_TRANSLATABLE("Cli", "product %1")),
              {HexText(info.product_id, 4, HexCase::kLower)}) +
         ", " + serial + ", " + port + ")";
}

std::optional<DeviceRefusal> RefusalOf(const StationChoice& choice) {
  const std::string name = NameForTerminal(choice.name);
  const std::vector<PresentDevice>& present = choice.present;
  // Stays empty when no device is present, so that the heading of the list never stands alone
  // under a message.
  const std::string listed = present.empty() ? "" : ListPresent(present);
  switch (choice.refusal) {
    case StationChoice::Refusal::kNone:
      return std::nullopt;
    case StationChoice::Refusal::kNoDevice:
      // An empty name means that no particular device was asked for, so the message speaks of
      // --all instead of quoting a name.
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
    // Here the command line contradicts itself whatever is plugged in, so the outcome is kUsage
    // and no device list follows.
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
  // A value that no case names counts as no refusal, so a new Refusal needs its own case to keep
  // the jobs from starting.
  return std::nullopt;
}

Outcome EndRefused(const DeviceRefusal& refusal, JobRecord& record, Console& console) {
  Complain(console, refusal.message);
  std::string message = refusal.message;
  // Only the last line feed goes; those between the listed devices stay in the recorded message.
  if (message.ends_with('\n')) message.pop_back();
  // No image, device or operator exists yet, hence the three nulls. Finish replaces only kSuccess
  // by another outcome, so a refusal's outcome comes back unchanged even when its line could not
  // be written.
  return record.Finish(refusal.outcome, ResultWord(refusal.outcome), nullptr, nullptr, nullptr,
                       console, message);
}

bool RecordTargetFits(JobRecord& record, const std::vector<std::string>& others, Console& console) {
  // A JobRecord made by Off passes here, since its Prepare returns Ok without looking at any file.
  if (const Status target = record.Prepare(others); !target) {
    Complain(console, "cannot keep the record: " + NameForTerminal(target.error().message));
    return false;
  }
  return true;
}

}  // namespace quorvane::cli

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

std::optional<DeviceRefusal> SettleDevice(DeviceLink& link, const std::string& choice) {
  const std::vector<PresentDevice> present = ListDevices(link.backend(), link.TargetVendorId);
  const PresentDevice* chosen = nullptr;
  if (choice.empty()) {
    // None present: the job goes on and tells so in its own words.
    if (present.size() <= 1) return std::nullopt;
    return DeviceRefusal{Outcome::kAmbiguousDevice,
                         std::to_string(present.size()) +
                             " barcode devices are present; name the one to work on with "
                             "--device PATH, --device PORT or --device SERIAL\n" +
                             ListPresent(present)};
  }
  const DeviceChoice named = ChooseDevice(present, choice);
  switch (named.kind) {
    case DeviceChoice::Kind::kNone:
      return DeviceRefusal{Outcome::kNoDevice,
                           "no barcode device has the path, USB port or serial number '" +
                               NameForTerminal(choice) + "'\n" +
                               (present.empty() ? std::string() : ListPresent(present))};
    case DeviceChoice::Kind::kAmbiguous:
      return DeviceRefusal{Outcome::kAmbiguousDevice,
                           "more than one barcode device answers to '" + NameForTerminal(choice) +
                               "'; name one by its path or USB port\n" + ListPresent(present)};
    case DeviceChoice::Kind::kFound:
      chosen = named.device;
      break;
  }
  if (chosen->mode == DiscoveryResult::FoundApplication &&
      FollowKeyFor(present, *chosen) == FollowKey::kIndistinct) {
    // The workflow's own refusal, told before the job instead of by it.
    return DeviceRefusal{Outcome::kAmbiguousDevice,
                         std::to_string(present.size()) + messages::kIndistinctDevices + "\n" +
                             ListPresent(present) + messages::kHowToChooseOne + "\n"};
  }
  // The job's first discovery takes exactly this device.
  link.device_choice = chosen->info.path;
  return std::nullopt;
}

void TellRefusal(const DeviceRefusal& refusal, std::FILE* err) {
  std::fprintf(err, "quorvane-cli: %s", refusal.message.c_str());
}

GoOn StartDeviceJob(DeviceJob& job, JobRecord& record, const DeviceOptions& device,
                    const std::vector<std::string>& others, std::FILE* err) {
  if (!TakeQueryPattern(device, job.state.link.query_pattern, err)) return Outcome::kUsage;
  if (const Status target = record.Prepare(others); !target) {
    std::fprintf(err, "quorvane-cli: cannot keep the record: %s\n",
                 NameForTerminal(target.error().message).c_str());
    return Outcome::kIoError;
  }
  const auto refused = job.Choose(device.Single());
  if (!refused) return GoOn::Ok();
  TellRefusal(*refused, err);
  std::string message = refused->message;
  if (message.ends_with('\n')) message.pop_back();
  return record.Finish(refused->outcome, ResultWord(refused->outcome), nullptr, nullptr, nullptr,
                       err, message);
}

Outcome JobOutcome(const AppState& state, bool done) {
  if (state.stop.honoured) return Outcome::kInterrupted;
  // The list could not be read at all: a file error, as for every command.
  if (!done && state.link.reach == DeviceLink::Reach::kNotTried &&
      state.rejection.kind == ListRejection::Kind::kUnreadable) {
    return Outcome::kIoError;
  }
  switch (state.link.reach) {
    case DeviceLink::Reach::kNoDevice:
      return Outcome::kNoDevice;
    case DeviceLink::Reach::kIndistinct:
      return Outcome::kAmbiguousDevice;
    case DeviceLink::Reach::kNotTried:
    case DeviceLink::Reach::kReached:
      break;
  }
  return done ? Outcome::kSuccess : Outcome::kFailure;
}

const char* JobResult(const DeviceLink& link, Outcome outcome, const char* failed) {
  if (outcome != Outcome::kFailure) return ResultWord(outcome);
  return link.reach == DeviceLink::Reach::kNotTried ? "rejected" : failed;
}

}  // namespace quorvane::cli

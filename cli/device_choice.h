#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "device/device_link.h"
#include "device/hidapi_backend.h"
#include "workflows/app_state.h"

namespace quorvane::cli {

// One device as `devices` lists it: path, mode, product id, serial number and USB port.
std::string DeviceLine(const PresentDevice& device);
// "Barcode devices present:" and a DeviceLine each, lines ended by a line feed.
std::string ListPresent(const std::vector<PresentDevice>& present);

// Why a device job did not start: what it ends with (kNoDevice or kAmbiguousDevice) and what
// is told on the error stream, lines each ended by a line feed.
struct DeviceRefusal {
  Outcome outcome;
  std::string message;
};

// Settles which device a device job works on, before the job starts and before anything is
// sent. The job goes on (nothing returned) with the link bound to the device `choice` names
// (see ChooseDevice), or, with no choice, to the only device present. It is refused when
// several devices are present and none is named, when the name fits none or more than one,
// or when the named device must restart into its loader and could not be told apart from the
// others afterwards. With no device present the job goes on and tells so in its own words.
std::optional<DeviceRefusal> SettleDevice(DeviceLink& link, const std::string& choice);

// Tells a refusal on `err`, its first line after the program's name.
void TellRefusal(const DeviceRefusal& refusal, std::FILE* err);

class DeviceJob;

// Before a device job: the record's target checked (refused as an I/O error, with nothing
// sent to any device), then the device settled (a refusal is told on `err` and recorded).
// Otherwise the command ends with the outcome told.
GoOn StartDeviceJob(DeviceJob& job, JobRecord& record, const DeviceOptions& device,
                    const std::vector<std::string>& others, std::FILE* err);

// What a device job ended with, from whether it was `done`, whether it stopped on request, and
// how far its first discovery got: a device not reached is told apart from a job that failed
// on it.
Outcome JobOutcome(const AppState& state, bool done);

// The result word of a device job: "ok", "rejected" (the list, before any device was looked
// for), "no-device", "ambiguous-device" or `failed` (the command's own word for a failure).
const char* JobResult(const DeviceLink& link, Outcome outcome, const char* failed = "failed");

// What a device command sets up for its job: the HID services (the console's, or the
// system's) and the application's state over them.
class DeviceJob {
 public:
  DeviceJob(Console& console, bool require_13_digits = true) : state(BackendOf(console, system_)) {
    state.Require13Digits = require_13_digits;
  }

  // Binds the job to the device the operator named (see SettleDevice); why it is refused.
  std::optional<DeviceRefusal> Choose(const std::string& device) {
    return SettleDevice(state.link, device);
  }

 private:
  std::optional<HidapiBackend> system_;  // made before `state`, which uses it

 public:
  AppState state;

 private:
  InterruptListener interrupts_{state.stop};  // Ctrl+C stops this job at a frame boundary
};

}  // namespace quorvane::cli

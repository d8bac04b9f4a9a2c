#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/command.h"
#include "device/device_link.h"
#include "device/hidapi_backend.h"
#include "workflows/app_state.h"

namespace quorvane::cli {

// One device as `devices` lists it: path, mode, product id, serial number and USB port.
std::string DeviceLine(const PresentDevice& device);

// Settles which device a device job works on, before the job starts. The job goes on (nothing
// returned) with the link bound to the device `choice` names, or, with no choice, to the only
// device present; a named device is followed by its serial number or USB port. It is refused, with
// the reason and the devices present on `err`, when several devices are present and none is named,
// when the named one is not present, or when it must restart into its loader and tells neither a
// serial number nor a USB port to be followed by. With no device present the job goes on and tells
// so in its own words.
std::optional<Outcome> SettleDevice(DeviceLink& link, const std::string& choice, std::FILE* err);

// What a device command sets up for its job: the HID services (the console's, or the
// system's) and the application's state over them.
class DeviceJob {
 public:
  DeviceJob(Console& console, bool require_13_digits = true) : state(BackendOf(console, system_)) {
    state.Require13Digits = require_13_digits;
  }

  // Binds the job to the device the operator named (see SettleDevice); what the command ends
  // with when it is refused.
  std::optional<Outcome> Choose(const std::string& device, std::FILE* err) {
    return SettleDevice(state.link, device, err);
  }

 private:
  std::optional<HidapiBackend> system_;  // made before `state`, which uses it

 public:
  AppState state;
};

}  // namespace quorvane::cli

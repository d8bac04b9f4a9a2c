#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/command.h"
#include "device/device_link.h"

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

}  // namespace quorvane::cli

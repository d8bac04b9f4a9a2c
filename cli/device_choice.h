// How the command line tells the devices present and why the devices named were not taken.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/job_record.h"
#include "device/device_link.h"
#include "workflows/station.h"

namespace quorvane::cli {

// One device as `devices` lists it, in `language`: `name` (its ShortName among the devices
// present), its state in a shop's words and what it needs, then its path, product id, serial
// number and USB port: "SIM0001: in use, ready to be loaded  (/dev/hidraw0, product 0x020c,
// serial SIM0001, USB port 1-2)".
std::string DeviceLine(const PresentDevice& device, const std::string& name,
                       const Language& language = {});
// "Barcode devices present:" and a DeviceLine each, lines ended by a line feed.
std::string ListPresent(const std::vector<PresentDevice>& present);

// Why a station's jobs did not start: what the command ends with (kNoDevice, kAmbiguousDevice
// or kUsage) and what is told on the error stream, lines each ended by a line feed.
struct DeviceRefusal {
  Outcome outcome;
  std::string message;
};

// Why `choice` was refused, or nothing when its jobs may start.
std::optional<DeviceRefusal> RefusalOf(const StationChoice& choice);

// Tells a refusal on `err`, its first line after the program's name, and keeps it in the
// record. What the command ends with.
Outcome EndRefused(const DeviceRefusal& refusal, JobRecord& record, Console& console);

// Before any device is looked at: whether the record can be kept (see JobRecord::Prepare); a
// target that cannot is told on `err`.
bool RecordTargetFits(JobRecord& record, const std::vector<std::string>& others, Console& console);

}  // namespace quorvane::cli

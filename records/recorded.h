#pragma once

#include <string>
#include <vector>

#include "records/fleet_report.h"

// What a station's own record says its devices hold, so that a run may leave alone a device
// that needs nothing: every read of a device restarts it into its loader, where it waits for
// a person. The rule is the fleet report's (a line of the list that ended ok with no later
// line about the same seat). Its limit: a device swapped at its seat for another that tells
// the same serial, or written on another machine, is taken for the one on record.
namespace quorvane::records {

// The devices the record in `state_folder` says hold the list `list_sha256` at the station
// `station`, each with its seat's key, serial and time. None where the record cannot be read,
// or holds a damaged line, lines of another station or a sequence number missing or twice
// anywhere: a run then reads every device.
std::vector<DeviceCount> RecordedHolding(const std::string& state_folder,
                                         const std::string& station,
                                         const std::string& list_sha256);

}  // namespace quorvane::records

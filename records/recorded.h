// What a station's own record says its devices hold, so that a run may leave alone a device
// that needs nothing: every read of a device restarts it into its loader, where it waits for
// a person. The rule is the fleet report's (a line of the list that ended ok with no later
// line about the same device: its seat and its serial). Its limit: a device swapped at its seat for
// another that tells the same serial, or written on another machine, is taken for the one on
// record.
//
//   for (const HeldList& held : RecordedLists(folder, "shop-12"))
//     if (held.list_sha256 != wanted) ...  // on record as holding another list
#pragma once

#include <string>
#include <vector>

#include "records/fleet_report.h"

namespace quorvane::records {

// The devices the record in `state_folder` says hold the list `list_sha256` at the station
// `station`, each with its seat's key, serial and time. None where the record cannot be read,
// or holds a damaged line, lines of another station or a sequence number missing or twice
// anywhere: a run then reads every device.
std::vector<DeviceCount> RecordedHolding(const std::string& state_folder,
                                         const std::string& station,
                                         const std::string& list_sha256);

// A seat the record says holds a list: the device as RecordedHolding tells it, and the list.
struct HeldList {
  DeviceCount device;
  std::string list_sha256;
};

// Every seat the record says holds some list, whichever list it is; none where the record
// cannot tell (as RecordedHolding).
std::vector<HeldList> RecordedLists(const std::string& state_folder, const std::string& station);

}  // namespace quorvane::records

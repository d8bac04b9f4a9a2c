// What a load of a list would do to each device present, told without sending any device a
// command: from the device listing and the station's own record. A deployment engine's check
// mode shows it, so that looking does not take a shop's scanners out of service (every read
// of a device restarts it into its loader, where it waits for a person).
//
//   const auto plan = PlanLoad(choice.chosen, choice.present,
//                              RecordedSeats(state_dir, station), list.sha256);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "workflows/station.h"

namespace quorvane {

enum class PlanStep : std::uint8_t {
  kRecorded,  // on record as holding the list: a load with --skip-recorded leaves it alone
  kWrite,     // on record as holding another list: a load writes it
  kUnknown,   // no record tells: a load reads it, and writes it where it differs
};

// The word engines and documents use for a step: "recorded", "write", "unknown".
const char* PlanWord(PlanStep step);

struct PlannedDevice {
  PresentDevice device;
  std::string name;  // the job's short name: its seat's key on record
  PlanStep step = PlanStep::kUnknown;
  std::string time;  // kRecorded, kWrite: when the line on record was written
};

// The step for each of `chosen` (among `present`) for the list `list_sha256`, by `recorded`
// (every seat on record, whichever list it holds), which takes a device for the one on record
// as a load does (SeatOnRecord).
std::vector<PlannedDevice> PlanLoad(const std::vector<PresentDevice>& chosen,
                                    const std::vector<PresentDevice>& present,
                                    const std::vector<RecordedSeat>& recorded,
                                    const std::string& list_sha256);

}  // namespace quorvane

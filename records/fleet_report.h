// What the gathered records of many stations tell of a list's rollout, counting only
// evidence: a device holds the list only by a line of that list that ended ok (written, held it
// already, verified the same) with no later line of its station about the same device (by the
// station's sequence, never by the time a station claims) that erased it, wrote another list,
// failed, was interrupted or found it different. A device is its seat and its serial: devices
// swapped one after another at one seat each count by their own latest line (a line that tells
// no serial is about the seat's last). A station with no device line for the list has not done
// it; where it refused the list or found no device, its line says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/gather.h"

namespace quorvane::records {

struct DeviceCount {
  std::string key;
  bool holds = false;
  bool skipped = false;  // held it already: nothing was written
  std::string why;       // for one that does not hold it: what its last line says
  std::string serial;    // the serial its lines tell; for one that holds it, its line's own
  std::string time;      // for one that holds it: when its line was written
};

struct StationCount {
  std::string station;
  std::vector<DeviceCount> devices;  // those with a line of the list, by seat and serial
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  // No device line for the list, but a line that says why (a refused list, no device found).
  std::string failure;
  bool sent = true;         // false: expected, and no line of the list at all
  std::string last_time;    // when its newest line (of any list) was written; empty: none
  std::size_t damaged = 0;  // lines cut short, damaged or too long in its files
  std::size_t foreign = 0;  // lines in its files that named another station
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;  // sequence numbers missing
  std::vector<std::uint64_t> duplicates;                      // numbers on more than one line
  bool Failed() const { return !failure.empty(); }
  // Its state in a word: "damaged", "silent" (expected, sent nothing), "failed" (no device, a
  // refused list), "incomplete" (some devices do not hold it) or "done".
  const char* State() const;
};

struct FleetReport {
  std::string list_sha256;  // the list reported on
  // The list as a person knows it, from its lines: its file's name and the comment its
  // signature carries; empty where no line tells.
  std::string list_name;
  std::string list_comment;
  std::size_t devices = 0;
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  std::vector<StationCount> stations;        // by name; those expected that sent nothing among them
  std::vector<std::string> silent;           // expected stations with no line of the list
  std::vector<std::string> failed_stations;  // stations with no device line but a failure
  std::vector<std::string> damaged_stations;  // stations with damaged lines
  std::vector<std::string> unread;            // gathered entries that are not files
  // The share of devices that hold the list, in percent; none where there are no devices.
  std::optional<double> DonePercent() const;
};

// The report on the list `list_sha256`; empty: the list most stations' newest device line
// (by sequence) names, loaded or verified, the newest time among equals. A refused run never
// names it.
FleetReport MakeFleetReport(const Gathered& gathered, const std::string& list_sha256,
                            const std::vector<std::string>& expected);

// What keeps a station that has not done the list from it, in a short phrase: "1 of 3 devices
// do not hold the list (1-2: <why>)", "sent nothing", "failed: <why>", "damaged records".
struct Shortfall {
  std::string station;
  std::string why;
  std::string Line() const { return station + ": " + why; }
};
// One for each station not done, in the stations' order.
std::vector<Shortfall> Shortfalls(const FleetReport& report);

// What a rollout's engine gates its next batch on.
// Two thresholds, as rollout engines keep them apart: the share of the devices that must hold
// the list, and the share of the stations that may send nothing (a PC switched off) without
// stopping the rollout. A station that refused the list or found no device always stops it.
struct Gate {
  std::optional<double> min_done;  // none: no gate, only the words
  bool allow_damaged = false;
  double max_silent = 0;  // percent of the stations reported on
};

struct GateVerdict {
  // "ok" (every device and station done, nothing damaged), "incomplete" (the gate holds, not
  // all done), "below-threshold", "no-evidence" (no device holds or failed the list), or
  // "damaged" (records cut short or damaged).
  const char* result = "ok";
  bool passed = true;
};
GateVerdict Judge(const FleetReport& report, const Gate& gate);

}  // namespace quorvane::records

// A station's own record: records.jsonl in its state folder, every line numbered by a
// sequence kept beside it (`sequence`) across every run of the station, so that lines lost or
// gathered twice show. What the station is called in it comes from the fleet where it says so.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "records/record_line.h"

namespace quorvane::records {

// The station's state folder: the one named, else QUORVANE_STATE_DIR, else the system's
// (/var/lib/quorvane) where this user may write there, else the user's own; made (for this
// user alone) when missing.
Result<std::string> StateFolder(const std::string& named);

// The station's name in its records: the one named, else QUORVANE_STATION (the fleet writes it
// for the service), else the machine's host name.
std::string StationName(const std::string& named);

// The record file and the sequence of the state folder `folder`.
std::string RecordFile(const std::string& folder);
std::string SequenceFile(const std::string& folder);

// Appends `line` to the record of the state folder `folder` with the next sequence number
// (see AppendNumbered: a failure leaves a gap, never a number twice), and gives the number. A
// `sequence` file that is missing or below the highest number in the record (lost, put back
// from a copy) counts on from that number: under the lock, the record is read through first.
Result<std::uint64_t> AppendToStationLog(const std::string& folder, RecordLine& line);

// The same into the state folder and under the station's name the settings give (StateFolder
// and StationName with nothing named): what a window keeps of its jobs.
Status AppendToStation(RecordLine& line);

}  // namespace quorvane::records

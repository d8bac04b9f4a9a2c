// One line of a station's record: what one device job did, or that a list or a delivery was
// refused. Stations write these lines and the fleet report reads them back, both through this
// type, so that the two never disagree on a field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quorvane::records {

struct RecordLine {
  std::string station;
  std::string command;     // load, verify, erase, read, rearm
  std::string device_key;  // the device's seat (port, else serial, else path); empty: none
  std::string result;      // ok, failed, interrupted, rejected, different, ...
  std::string list_sha256;
  std::string time;  // local time with its UTC offset, as the station told it
  bool skipped = false;
  // The station's number for the line (see station_log.h): read back only from 1 to
  // kMostSequence; a line without one is not read at all (damage).
  std::optional<std::uint64_t> sequence;
  // The job's own fields (version, job, list, image, device, outcome, plain, log, ...), written
  // as they are and read back as they were.
  nlohmann::json rest = nlohmann::json::object();

  bool operator==(const RecordLine&) const = default;
};

// The highest sequence number a line may carry: the largest whole number every JSON reader
// holds exactly, so that no tool reading the records takes two numbers for one.
inline constexpr std::uint64_t kMostSequence = (std::uint64_t{1} << 53) - 1;

// The longest line a reader takes; a longer one is damage, not a record.
inline constexpr std::size_t kMostLineBytes = 64 * 1024;

// The line as JSON, on one line and ended by a line feed; bytes that are not UTF-8 replaced.
std::string LineText(const RecordLine& line);

// Reads one line's text (without its line feed). Refused where it is no JSON object, lacks a
// command and a result, or has no `sequence` that is a whole number from 1 to kMostSequence
// (missing, null, text, negative, zero, with a fraction or larger): a line cut short or damaged,
// which would otherwise sort as a station's newest.
Result<RecordLine> ReadLine(std::string_view text);

}  // namespace quorvane::records

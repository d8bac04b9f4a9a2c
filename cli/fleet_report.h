#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

// What the records of many stations, gathered in one place, tell of a list's rollout: per
// station and in all, how many devices hold the list, were left as they were because they held
// it already, or failed; which stations expected sent nothing; and which stations' records have
// gaps or duplicates in their sequence (lines lost or gathered twice).
namespace quorvane::cli {

// A record line as the report reads it.
struct RecordLine {
  std::string station;
  std::string command;
  std::string device_key;  // empty: the line names no device (a run that found none)
  std::string result;
  bool skipped = false;
  std::string list_sha256;
  long long time_ms = 0;  // milliseconds since 1970 in UTC; 0 where the time is unreadable
  std::optional<std::uint64_t> sequence;
};

// The lines of the record files at `paths` (files, or folders read through for their .jsonl
// files, a folder per station as an engine gathers them), and how many lines were no record
// line.
struct GatheredRecords {
  std::vector<RecordLine> lines;
  std::size_t unreadable = 0;
};
Result<GatheredRecords> GatherRecords(const std::vector<std::string>& paths);

// A record's time ("2026-12-15T17:31:02.123+01:00") in milliseconds since 1970 in UTC; none
// when it is not one.
std::optional<long long> UtcMilliseconds(const std::string& time);

struct StationCount {
  std::string station;
  std::size_t devices = 0;
  std::size_t done = 0;  // hold the list: written, verified, or skipped as holding it
  std::size_t skipped = 0;
  std::size_t failed = 0;
  std::vector<std::string> failed_devices;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;  // sequence numbers missing
  std::vector<std::uint64_t> duplicates;                      // numbers on more than one line
  bool sent = true;  // false: an expected station with no line for the list
};

struct FleetReport {
  std::string list_sha256;  // the list reported on
  std::size_t devices = 0;
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  std::vector<StationCount> stations;  // by name; those expected that sent nothing among them
  std::vector<std::string> silent;     // the expected stations that sent nothing
  // The share of devices done, in percent; 100 where there are none.
  double DonePercent() const {
    return devices == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(devices);
  }
};

// The report on the list `list_sha256` (empty: the newest list a load or verify line names):
// the latest load or verify line of each device of each station counts.
FleetReport MakeFleetReport(const std::vector<RecordLine>& lines, const std::string& list_sha256,
                            const std::vector<std::string>& expected);

}  // namespace quorvane::cli

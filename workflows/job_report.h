// How a station's job ended, told once in the terms every front end uses: the command line,
// the station window and the watching station each print a JobReport and never look into a
// job's state themselves. A run of jobs ends with their reports and one tally of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "workflows/download.h"
#include "workflows/prepared_list.h"
#include "workflows/read_back.h"

namespace quorvane {

enum class StationTask : std::uint8_t { kLoad, kVerify, kErase, kRead };

enum class JobEnding : std::uint8_t {
  kDone,           // written, erased, read, or verified as holding the list
  kSkipped,        // a load that found the list there already: nothing written
  kDifferent,      // a verify that read the device and found another list
  kFailed,         // failed on its device; the job told why
  kStopped,        // ended on a stop request
  kNoDevice,       // its device was not there
  kIndistinct,     // refused before anything was sent: its device could not be told apart
  kBusyElsewhere,  // refused before anything was sent: another program works on its device
  kRecorded,       // left alone, nothing sent: the station's record says it holds the list
};

// The device a job worked on, as its last discovery found it.
struct FoundDevice {
  std::string path;
  DiscoveryResult mode = DiscoveryResult::NotFound;
  std::string serial;  // empty: it tells none
  std::string port;    // empty: the system does not tell it
};

struct JobReport {
  StationTask task = StationTask::kLoad;
  // The device's short name among those present when the job was set up; empty for the job of
  // a station of one that started with no device present.
  std::string name;
  // The device's key in the records: its short name; in an armed run, the N-th arrival at one
  // seat (devices plugged in one after another there) is "name#N", so that the records tell
  // them apart. A device re-armed where it stays keeps its key. Empty: its name.
  std::string record_key;
  std::string job_path;   // where the job started
  std::string left_path;  // where it left the device (its loader, usually)
  JobEnding ending = JobEnding::kFailed;
  bool changed = false;  // it erased or wrote the device's flash
  // kBusyElsewhere: no other program holds the device's lock, but it could not be taken at all
  // (the device cannot be opened, something stands in its lock's place); the log tells why.
  bool lock_unavailable = false;
  std::optional<FoundDevice> found;
  DownloadResult load = DownloadResult::DownloadFailed;  // kLoad
  bool update = false;   // a skip-same load: only the sectors that differed were written
  VerifyOutcome verify;  // kVerify
  std::shared_ptr<const RegionReadOutcome> read;  // kRead
  // The list an armed station's job was given, as read once when the station was armed with
  // it: jobs under way when a new list comes end with the one they began with.
  std::shared_ptr<const PreparedList> list;
  // The text the job ended on, as it told it (in the code page): its last message, else its
  // last log text; empty where it told none. What a front end's plain words are looked up by.
  std::string told;

  // Whether the job did what it was for: a device that held the list already counts.
  bool Done() const {
    return ending == JobEnding::kDone || ending == JobEnding::kSkipped ||
           ending == JobEnding::kRecorded;
  }
};

// A run's jobs counted: written (or erased, read, verified), left as they were, failed.
struct StationTally {
  std::size_t devices = 0;
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t recorded = 0;  // left alone on the station's record
  std::size_t stopped = 0;   // ended on a stop request: not failed
  std::size_t failed = 0;
};
StationTally TallyOf(const std::vector<JobReport>& reports);

}  // namespace quorvane

// A device job's record line as every front end writes it (the command line, the station
// window, Auto-load), so that a station's records tell every job run there the same way.
#pragma once

#include <string>

#include "records/record_line.h"
#include "workflows/job_report.h"

namespace quorvane {

// "ok", "failed", "different", "interrupted", "no-device", "ambiguous-device" or "busy".
const char* JobResultWord(const JobReport& report);

// "load", "verify", "erase" or "read".
const char* TaskWord(StationTask task);

// The line of the job `report` ended with: its command, device key (its seat when it began),
// result, whether it held the list already, the list's SHA-256 (for a load or verify), the time
// now and, for a job that did not end ok, its plain line (EndingWords). The station, the
// sequence and the job's own fields are the front end's to add.
records::RecordLine JobLine(const JobReport& report, const std::string& list_sha256);

}  // namespace quorvane

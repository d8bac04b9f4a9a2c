// What the command line makes of a job's report: the outcome its exit status comes from, the
// result word of its JSON and record, the state word of its live line, the device as JSON, and
// the worst of several. One set of words for load, verify, erase, read and watch.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/json_output.h"
#include "workflows/job_report.h"

namespace quorvane::cli {

// kSuccess (done or skipped), kFailure, kInterrupted, kNoDevice or kAmbiguousDevice.
Outcome OutcomeOf(const JobReport& report);

// "ok", "different", "failed", "interrupted", "no-device" or "ambiguous-device".
const char* ResultOf(const JobReport& report);

// "Done", "Already up to date", "Recorded as up to date", "Stopped" or "Failed", in `language`.
const char* StateWord(const JobReport& report, const Language& language);

// The plain line of how the job ended (EndingWords), in English as JSON and records keep it.
nlohmann::json PlainJson(const JobReport& report);

// The plain line of how the job ended, in `language`.
const char* EndingLine(const JobReport& report, const Language& language);

// A run's jobs counted, in `language`: "3 devices: 2 done, 1 already held the list, 0 failed"
// (the held ones for a load; those left alone on the record and those stopped where any were).
std::string TallyLine(StationTask task, const StationTally& tally, const Language& language);

// The device the job worked on: {"path", "mode", "serial", "port"}; null when none was found.
nlohmann::json FoundJson(const JobReport& report);

// The worse of two outcomes, for a run of several jobs: stopped by a signal, then an error of
// the command's own, a failed job, a device not reached, a record not written, success.
Outcome Worse(Outcome a, Outcome b);

// A run's result word: the worst of its devices' words, in the order interrupted, then any
// failure in its own word, then different, then ok (a device left as it was counts as ok).
std::string WorstResult(const nlohmann::json& entries);

}  // namespace quorvane::cli

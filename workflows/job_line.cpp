/*
 * Turns a finished job's report into one record line, with fixed words for its ending and its
 * task.
 */
#include "workflows/job_line.h"

#include "workflows/ending_words.h"

#include "quorvane/version.h"
#include "records/record_time.h"

namespace quorvane {

// Three endings give "ok"; the line's `skipped` is set for just one of them, kSkipped.
const char* JobResultWord(const JobReport& report) {
  switch (report.ending) {
    case JobEnding::kDone:
    case JobEnding::kSkipped:
    case JobEnding::kRecorded:
      return "ok";
    case JobEnding::kDifferent:
      return "different";
    case JobEnding::kFailed:
      return "failed";
    case JobEnding::kStopped:
      return "interrupted";
    case JobEnding::kNoDevice:
      return "no-device";
    case JobEnding::kIndistinct:
      return "ambiguous-device";
    case JobEnding::kBusyElsewhere:
      return "busy";
  }
  // An ending outside the cases counts as failed, never as ok.
  return "failed";
}

const char* TaskWord(StationTask task) {
  switch (task) {
    case StationTask::kLoad:
      return "load";
    case StationTask::kVerify:
      return "verify";
    case StationTask::kErase:
      return "erase";
    case StationTask::kRead:
      return "read";
  }
  return "load";
}

records::RecordLine JobLine(const JobReport& report, const std::string& list_sha256) {
  records::RecordLine line;
  line.command = TaskWord(report.task);
  line.device_key = report.record_key.empty() ? report.name : report.record_key;
  line.result = JobResultWord(report);
  line.skipped = report.ending == JobEnding::kSkipped;
  // An erase or a read concerns no given list, so the hash is left out whatever the caller passed.
  if (report.task == StationTask::kLoad || report.task == StationTask::kVerify) {
    line.list_sha256 = list_sha256;
  }
  line.time = records::NowWithOffset();
  // Assigned whole, so it has to come before "plain" is added, which it would otherwise wipe out.
  line.rest = {{"version", QUORVANE_VERSION}, {"changed", report.changed}};
  // What ended a job that did not end ok, in plain words, as every front end's records tell it.
  if (line.result != "ok") line.rest["plain"] = EndingWords(report).text;
  return line;
}

}  // namespace quorvane

// Where a station's run on the command line tells what happens, and the one text and the one
// JSON document it ends with. A station of one tells as a job on one device always has: times,
// a bar on a terminal, a summary line. Several devices share one output, each line after its
// device's short name, a live line per device on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/json_output.h"
#include "cli/keeping_operator.h"
#include "cli/station_console.h"
#include "workflows/job_report.h"

namespace quorvane::cli {

// One job's report, with what the command line kept of it: its texts and lamp, its record.
struct JobLines {
  JobReport report;
  const KeepingOperator* op = nullptr;
  nlohmann::json record;  // what the record made of its line
};

class StationOutput {
 public:
  StationOutput(Console& console, bool json, bool several, const std::string& list);
  StationOutput(const StationOutput&) = delete;
  StationOutput& operator=(const StationOutput&) = delete;

  // What the list's conversion tells, once for every job.
  KeepingOperator& converting() { return converting_; }
  // How many bytes a walk's 100 % stands for: the image's, alone.
  void SetTotal(std::uint64_t bytes);
  // The operator of the job on the device `name` (empty for a station of one's job).
  KeepingOperator& AddJob(const std::string& name);

  // The text a job ends with: its state and lamp.
  void JobEnded(const JobLines& job);
  // The text a run ends with; several devices: a line of counts.
  void Finish(StationTask task, const StationTally& tally);

 private:
  Console& console_;
  bool json_;
  bool several_;
  std::string list_;
  SilentOperator silent_;
  std::optional<StationConsole> station_;  // several devices
  ConsoleOperator alone_;                  // a station of one, and the conversion's texts
  KeepingOperator converting_;
  std::vector<std::unique_ptr<KeepingOperator>> jobs_;
};

// The run's JSON document: the command, its result (the worst of its devices'), the list and
// its image, and "devices" with one entry per device the jobs started on. With exactly one job
// its fields are also at the top level, as a job on one device has always had them.
nlohmann::json StationDocument(const char* command, StationTask task, const std::string& list,
                               const nlohmann::json& image, const LookupImage* built,
                               const std::vector<JobLines>& jobs);

}  // namespace quorvane::cli

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "workflows/station.h"

namespace quorvane::cli {

// A job that takes a list to one device (load, verify): the device and the application's state,
// the run's record, and the operators it tells. `console` tells text; in JSON the job tells a
// silent operator that still answers the list's path. `op`, the one the job is given, keeps
// what was told for the record. The percentage counts the bytes of the converted image.
class ListJob {
 public:
  ListJob(Console& io, const ListOptions& options, const char* command)
      : job(io, !options.any_length),
        state(job.state),
        record(options.record, command, options.list),
        console(io.out, JobStyle(io.out), options.list),
        op(options.json ? static_cast<Operator&>(silent_) : console),
        options_(options),
        err_(io.err) {
    silent_.path = options.list;
    console.SetTotal([this] { return std::uint64_t{state.image->DataLength()}; });
  }

  // Before anything is sent: the record's target checked and the device settled (see
  // StartDeviceJob).
  GoOn Start() { return StartDeviceJob(job, record, options_.device, {options_.list}, err_); }

  // Prints the job's JSON document: the command's own fields in `document`, then the lamp, the
  // log, the record's status and the list's rejection, which every list job tells.
  void PrintDocument(Console& io, nlohmann::json document) const;

  DeviceJob job;
  AppState& state;
  JobRecord record;
  ConsoleOperator console;

 private:
  SilentOperator silent_;

 public:
  KeepingOperator op;

 private:
  const ListOptions& options_;
  std::FILE* err_;
};

// The opening a list job on devices shares: the list and the device options taken, and with
// several devices the station's run of `task` in the one job's place; the job on one device
// goes on when it is ok.
GoOn OpenListJob(ListOptions& options, Console& console, const char* command, StationTask task);

}  // namespace quorvane::cli

#pragma once

#include <string>

#include "cli/command.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "convert/barcode_list.h"
#include "workflows/station.h"

namespace quorvane::cli {

// load, verify or erase on several devices at once: --device more than once, or --all.
struct StationRequest {
  const char* command = "load";  // "load", "verify" or "erase"
  StationTask task = StationTask::kLoad;
  std::string list;  // load and verify
  bool require_13_digits = true;
  bool allow_empty = false;  // load: a list without a barcode is written, emptying the devices
  bool json = false;
  std::string record;
  DeviceOptions device;
};

// The list converted once, then one job per device, side by side. Each line of output carries
// its device's short name; the record gets one line per device; --json prints one document with
// one entry per device. Ends with the worst of the jobs' outcomes.
Outcome RunStationCommand(const StationRequest& request, Console& console);

// Ends a run whose list was not taken, before any device is touched: the figures beside the
// log's texts and the red lamp (unless `json`), the record's line. What the command ends with;
// `word` is its result word, "rejected" or "io-error" for a list that could not be read.
Outcome EndRejectedList(Console& console, bool json, const ListRejection& rejection,
                        KeepingOperator& converting, JobRecord& record, const char*& word);

// The worse of two outcomes, for a run of several jobs: stopped by a signal, then an error of
// the command's own, a failed job, a device not reached, a record not written, success.
Outcome Worse(Outcome a, Outcome b);

}  // namespace quorvane::cli

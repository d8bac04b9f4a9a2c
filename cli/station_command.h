// load, verify and erase: one path for one device or many. The command runs a station of the
// devices chosen (a station of one without --all or a second --device), prints its report as
// text or as one JSON document, and keeps one record line per device.
#pragma once

#include <string>

#include "cli/command.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "convert/barcode_list.h"
#include "workflows/station.h"

namespace quorvane::cli {

struct StationRequest {
  const char* command = "load";  // "load", "verify" or "erase"
  StationTask task = StationTask::kLoad;
  std::string list;  // load and verify
  bool require_13_digits = true;
  bool allow_empty = false;  // load: a list without a barcode is written, emptying the devices
  bool json = false;
  RecordOptions record;
  DeviceOptions device;
  TrustOptions trust;  // load and verify
};

// The record's target checked and the devices chosen, before anything is sent; the list read
// and converted once; then one job per device, side by side. With several devices each line of
// output carries its device's short name. Ends with the worst of the jobs' outcomes.
Outcome RunStationCommand(const StationRequest& request, Console& console);

// Ends a run whose list was not taken, before any device is touched: the figures beside the
// log's texts and the red lamp (unless `json`), the record's line. What the command ends with;
// `word` is its result word, "rejected" or "io-error" for a list that could not be read.
Outcome EndRejectedList(Console& console, bool json, const ListRejection& rejection,
                        KeepingOperator& converting, JobRecord& record, const char*& word);

}  // namespace quorvane::cli

/*
 * Opens a list job by checking its options and sending several devices to the station's run, and
 * closes one by adding the shared fields to its JSON document.
 */
#include "cli/list_job.h"

#include "cli/rejection_text.h"
#include "cli/station_command.h"

namespace quorvane::cli {

GoOn OpenListJob(ListOptions& options, Console& console, const char* command, StationTask task) {
  if (!TakeList(options, console.err, kJson | kRecord, command)) return Outcome::kUsage;
  if (!DevicesFit(options.device, console.err, command)) return Outcome::kUsage;
  if (!options.device.Several()) return GoOn::Ok();
  // Returning the run's outcome in place of ok keeps the caller from starting the one-device job
  // as well.
  return RunStationCommand({command, task, options.list, !options.any_length, options.allow_empty,
                            options.json, options.record, options.device},
                           console);
}

void ListJob::PrintDocument(Console& io, nlohmann::json document) const {
  document["lamp"] = LampName(op.lamp());
  document["log"] = LogJson(op);
  // Null until JobRecord::Finish has set it for a --record file, so Finish must run before the
  // document is printed.
  document["record"] = record.status();
  document.update(RejectionJson(state.rejection));
  AddDeviceEntry(document, state.link);
  PrintJson(io, document);
}

}  // namespace quorvane::cli

// The classic dialog's Load file and Delete Data: each a station of one over the dialog's
// state, so that the machine-wide lock of its device, the engine's endings and its record line
// come with it, told in the dialog's words.
//
//   RunDialogJob(state, StationTask::kLoad, window_operator, pause);  // on the job's thread
#pragma once

#include "base/operator.h"
#include "workflows/app_state.h"
#include "workflows/job_report.h"
#include "workflows/loader_entry.h"

namespace quorvane {

// Runs `task` (kLoad or kErase) as the dialog's one job: for a load, the list named by the
// path field converted first, then the device found as a station of one finds it (with several
// present and none named, the first, said so in the log). Its line goes to the station's
// record before the command is given back, its last act. One job at a time on `dialog`: a job
// that finds another running says so and gives its command back.
void RunDialogJob(AppState& dialog, StationTask task, Operator& op, const Pause& pause);

}  // namespace quorvane

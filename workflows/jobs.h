#pragma once

#include "base/operator.h"
#include "workflows/app_state.h"
#include "workflows/loader_entry.h"

namespace quorvane {

// The "Load file" job: converts the list named by the operator's path, downloads the image,
// tells the outcome on the lamp and gives the command back. True when it succeeded.
bool LoadFileWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

// The "Delete Data" job: erases the stored data, tells the outcome on the lamp and gives the
// command back. True when it succeeded.
bool DeleteDataWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

}  // namespace quorvane

// load --dry-run: what a load would do to each device present, told without sending any
// device a command and without a record line. The list is checked as the load would check
// it (a refusal ends the run as the load's would, exit 1); each device is then on record as
// holding the list, on record as holding another, or not known (a load reads it, which
// restarts it into its loader). A deployment engine's check mode runs it.
#pragma once

#include "cli/command.h"
#include "cli/station_command.h"

namespace quorvane::cli {

Outcome RunLoadDryRun(const StationRequest& request, Console& console);

}  // namespace quorvane::cli

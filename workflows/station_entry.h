// How a station's job brings its device into the loader among the station's other devices:
// the device is the entry the job was started on, and the loader it restarts into is the one
// the station's listings show for it (FindRestarted), never a guess.
#pragma once

#include "device/report_exchange.h"
#include "workflows/device_roster.h"
#include "workflows/loader_entry.h"

namespace quorvane {

// As EnterLoader, for the job in `seat`. Ends at once, sending nothing more, when the listings
// cannot tell which loader the device came back as.
DiscoveryResult EnterLoaderAmong(LinkSession& session, StationSeat& seat,
                                 const Pause& pause = SleepPause);

// The job's application device, found: sends it the text commands and waits for the loader it
// restarts into (FindRestarted), taking it as the job's. `taking` is told, with the loader,
// when the loader tells another serial number than the device, or none. FoundLoader or
// NotFound, with the reason told.
DiscoveryResult RestartIntoLoader(LinkSession& session, StationSeat& seat, const char* taking,
                                  const Pause& pause);

}  // namespace quorvane

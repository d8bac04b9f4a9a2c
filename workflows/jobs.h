// The device jobs: load, verify, read and delete. A station's job runs them on its own state
// (StationJob, workflows/station.h), which is how every front end starts them; a state no
// station set up runs them as a station of one of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>
#include "base/operator.h"

#include "workflows/app_state.h"
#include "workflows/download.h"
#include "workflows/loader_entry.h"
#include "workflows/prepared_list.h"
#include "workflows/read_back.h"

namespace quorvane {

// The list named by the operator's path (taken into the state's list path), read once into the
// state's image, its SHA-256 kept in the state; told as a load tells it ("In transition...",
// "Conversion Success!" or the refusal). False where it was refused.
bool ConvertNamedList(AppState& state, Operator& op);

// The load job on a state of its own: converts the list named by the operator's path,
// downloads the image, tells the outcome on the lamp and gives the command back. True when it
// succeeded.
bool LoadFileWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

// The delete job: erases the stored data, tells the outcome on the lamp and gives the command
// back. True when it succeeded. A station's erase.
bool DeleteDataWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

// Verifies the device against the list named by the operator's path: converts it as the load
// job does, reads the device's data region back without writing and tells whether the device
// holds this list, or where it first differs and how many chunks differ. Green only when the
// device holds the list.
VerifyOutcome VerifyFileWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

// The read job: reads the device's data region twice (see ReadDataRegion) and tells what it
// found of the region's form. The lamp ends red when the read failed; after a read, the caller
// tells whether what was read is intact and sets the lamp.
RegionReadOutcome ReadRegionWorker(AppState& state, Operator& op, const Pause& pause = SleepPause);

// The size of a dump of the device's whole flash.
inline constexpr std::size_t kFlashDumpSize = std::size_t{2} << 20;

// A 2 MiB flash dump, 0xFF but for the region read, at its place.
std::vector<std::uint8_t> FlashDumpOf(const RegionReadOutcome& read);

// The load and verify jobs on an image converted beforehand, which several jobs may share: as
// the jobs above, from the device on. The load writes by the state's skip_same.
DownloadResult LoadImageWorker(AppState& state, const LookupImage& image, Operator& op,
                               const Pause& pause = SleepPause);
VerifyOutcome VerifyImageWorker(AppState& state, const LookupImage& image, Operator& op,
                                const Pause& pause = SleepPause);

}  // namespace quorvane

// Erasing a device's lookup data.
#pragma once

#include "base/nodiscard.h"
#include "convert/lookup_image.h"
#include "workflows/loader_entry.h"

namespace quorvane {

enum class QUORVANE_NODISCARD EraseResult {
  kErased,  // the first sector of the stored data is erased and the closing command sent
  kFailed,  // the reason has been told
};

// Erases the first sector of the stored lookup data, at FlashBase where every image begins,
// and sends the closing command.
EraseResult EraseData(LinkSession& session, const Pause& pause = SleepPause);

}  // namespace quorvane

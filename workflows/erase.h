#pragma once

#include "workflows/loader_entry.h"

namespace quorvane {

// The flash sector where every downloaded body begins.
inline constexpr std::uint32_t EraseAddress = 0x120000;

// Erases the first sector of the stored lookup data and sends the closing command. True when
// it failed (the reason has been told), false when the data is gone.
bool EraseData(LinkSession& session, const Pause& pause = SleepPause);

}  // namespace quorvane

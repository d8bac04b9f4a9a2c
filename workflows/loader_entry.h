#pragma once

#include <functional>

#include "device/report_exchange.h"

namespace quorvane {

inline constexpr int LoaderPolls = 600;
inline constexpr int PauseMs = 100;

// How a workflow waits; tests may hand in a faster clock.
using Pause = std::function<void(int milliseconds)>;
void SleepPause(int milliseconds);

// Brings the device into a state that takes frames: FoundLoader (close with FinishLoading),
// FoundDirect (close with FinishDirect) or NotFound, with the reason already told.
DiscoveryResult EnterLoader(LinkSession& session, const Pause& pause = SleepPause);

}  // namespace quorvane

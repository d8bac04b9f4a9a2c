// Bringing a device into its loader: found, sent its text commands, and followed as it restarts.
#pragma once

#include <functional>
#include <optional>

#include "device/report_exchange.h"

namespace quorvane {

inline constexpr int LoaderPolls = 600;
inline constexpr int PauseMs = 100;

// How a workflow waits; tests may hand in a faster clock.
using Pause = std::function<void(int milliseconds)>;
void SleepPause(int milliseconds);

// Brings the device into a state that takes frames: FoundLoader (close with FinishLoading),
// FoundDirect (close with FinishDirect) or NotFound, with the reason already told. A job side
// by side with others takes the entry its seat was started on (EnterLoaderAmong); the job of a
// station of one finds its device afresh and follows it by its station's listings; a link no
// station set up takes only a device that needs no restart.
DiscoveryResult EnterLoader(LinkSession& session, const Pause& pause = SleepPause);

// After the first discovery: how the entry ends for a device that needs no restart (a loader,
// a direct device that answers its query, none found, with the reason told); nothing for an
// application, which restarts into its loader.
std::optional<DiscoveryResult> EndWithoutRestart(LinkSession& session, DiscoveryResult found);

}  // namespace quorvane

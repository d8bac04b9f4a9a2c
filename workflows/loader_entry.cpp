#include "workflows/loader_entry.h"

#include <chrono>
#include <string>
#include <thread>

#include "device/frame_operations.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

void SleepPause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DiscoveryResult EnterLoader(LinkSession& session, const Pause& pause) {
  const DiscoveryResult found = session.link.FindDevice();
  if (found != DiscoveryResult::NotFound && session.link.LastPresentCount > 1) {
    session.op.AppendLog(std::to_string(session.link.LastPresentCount) + messages::kSeveralDevices +
                         session.link.LastIdentity.Describe());
  }
  switch (found) {
    case DiscoveryResult::FoundLoader:
      return DiscoveryResult::FoundLoader;
    case DiscoveryResult::NotFound:
      session.op.AppendLog(messages::kUndetectedDevice);
      return DiscoveryResult::NotFound;
    case DiscoveryResult::FoundDirect:
      if (QueryDirect(session) == 1) return DiscoveryResult::FoundDirect;
      session.op.AppendLog(messages::kUndetectedDevice);
      return DiscoveryResult::NotFound;
    case DiscoveryResult::FoundApplication:
      break;
  }
  if (SendTextCommand(session, messages::kFirstTextCommand) != 0) return DiscoveryResult::NotFound;
  pause(PauseMs);
  if (SendTextCommand(session, messages::kSecondTextCommand) != 0) return DiscoveryResult::NotFound;
  pause(PauseMs);
  // Only the loader's product id counts: an application or direct device is not yet there.
  for (int poll = 0; poll < LoaderPolls; ++poll) {
    if (session.link.FindDevice() == DiscoveryResult::FoundLoader)
      return DiscoveryResult::FoundLoader;
    pause(PauseMs);
  }
  session.op.AppendLog(messages::kUndetectedDevice);
  return DiscoveryResult::NotFound;
}

}  // namespace quorvane

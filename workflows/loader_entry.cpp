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
  // Each job looks afresh, then keeps to the device it found: the text commands, the poll for
  // the loader and the transfers all go to that one, even when others are present.
  session.link.ForgetFoundDevice();
  const DiscoveryResult found = session.link.FindDevice();
  session.link.FollowFoundDevice();
  if (found != DiscoveryResult::NotFound && session.link.present_count > 1) {
    session.op.AppendLog(std::to_string(session.link.present_count) + messages::kSeveralDevices +
                         session.link.identity.Describe());
  }
  switch (found) {
    case DiscoveryResult::FoundLoader:
      return DiscoveryResult::FoundLoader;
    case DiscoveryResult::NotFound:
      session.op.AppendLog(messages::kUndetectedDevice);
      return DiscoveryResult::NotFound;
    case DiscoveryResult::FoundDirect: {
      const DirectAnswer answer = QueryDirect(session);
      // A path that would not open counts as taking the transfer: the transfer's own open then
      // fails and tells the operator in its words.
      if (answer.Accepted() || answer.kind == DirectAnswer::Kind::kNotOpened) {
        return DiscoveryResult::FoundDirect;
      }
      session.op.AppendLog(messages::kUndetectedDevice);
      return DiscoveryResult::NotFound;
    }
    case DiscoveryResult::FoundApplication:
      break;
  }
  for (const char* command : {messages::kFirstTextCommand, messages::kSecondTextCommand}) {
    if (SendTextCommand(session, command) == TextCommandResult::kNotSent) {
      return DiscoveryResult::NotFound;
    }
    pause(PauseMs);
  }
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

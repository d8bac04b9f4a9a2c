#include "workflows/loader_entry.h"

#include <chrono>
#include <string>
#include <thread>

#include "base/code_page.h"
#include "device/frame_operations.h"
#include "workflows/station_entry.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

void SleepPause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// A device's path and names, as the system tells them, in the log's code page.
std::string ForLog(const std::string& described) {
  return Utf8ToCodePage(described);
}

// The devices of a refusal, one line each.
void TellPresent(LinkSession& session) {
  for (const PresentDevice& device : session.link.discovered().present) {
    session.op.AppendLog("  " + ForLog(device.identity().Describe()));
  }
}

}  // namespace

DiscoveryResult EnterLoader(LinkSession& session, const Pause& pause) {
  if (session.link.seat != nullptr) return EnterLoaderAmong(session, *session.link.seat, pause);
  // Each job looks afresh, then keeps to the device it found: the text commands, the poll for
  // the loader and the transfers all go to that one, even when others are present.
  session.link.ForgetFoundDevice();
  const DiscoveryResult found = session.link.FindDevice();
  const FollowKey key = session.link.FollowFoundDevice();
  session.link.reach = found == DiscoveryResult::NotFound ? DeviceLink::Reach::kNoDevice
                                                          : DeviceLink::Reach::kReached;
  const DeviceIdentity before = session.link.discovered().identity;
  if (found != DiscoveryResult::NotFound && session.link.discovered().present.size() > 1) {
    session.op.AppendLog(std::to_string(session.link.discovered().present.size()) +
                         messages::kSeveralDevices + ForLog(before.Describe()));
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
  if (key == FollowKey::kIndistinct) {
    session.link.reach = DeviceLink::Reach::kIndistinct;
    // Once restarted it could not be told from the others: nothing is sent to any of them.
    session.op.AppendLog(std::to_string(session.link.discovered().present.size()) +
                         messages::kIndistinctDevices);
    TellPresent(session);
    session.op.AppendLog(messages::kHowToChooseOne);
    return DiscoveryResult::NotFound;
  }
  for (const char* command : {messages::kFirstTextCommand, messages::kSecondTextCommand}) {
    if (session.Stopping()) {
      session.op.AppendLog(messages::kStoppedUnchanged);
      return DiscoveryResult::NotFound;
    }
    if (SendTextCommand(session, command) == TextCommandResult::kNotSent) {
      // Gone before the command: its open failure, where that was it, has been told.
      if (session.link.discovered().last_found == DiscoveryResult::NotFound) {
        session.op.AppendLog(messages::kUndetectedDevice);
      }
      return DiscoveryResult::NotFound;
    }
    pause(PauseMs);
  }
  // Only the loader's product id counts: an application or direct device is not yet there.
  for (int poll = 0; poll < LoaderPolls; ++poll) {
    if (session.Stopping()) {
      session.op.AppendLog(messages::kStoppedUnchanged);
      return DiscoveryResult::NotFound;
    }
    if (session.link.FindDevice() == DiscoveryResult::FoundLoader) {
      // Taken because it was the only one: say which it is when it tells another serial.
      if (key == FollowKey::kFirstLoader &&
          session.link.discovered().identity.serial != before.serial) {
        session.op.AppendLog(messages::kTakingLoader +
                             ForLog(session.link.discovered().identity.Describe()));
      }
      return DiscoveryResult::FoundLoader;
    }
    if (poll > 0 && poll % messages::kWaitNoticeEvery == 0) {
      session.op.AppendLog(messages::WaitingForLoader((LoaderPolls - poll) * PauseMs / 1000));
    }
    pause(PauseMs);
  }
  session.op.AppendLog(messages::kUndetectedDevice);
  session.op.AppendLog(messages::kLoaderNeverCame);
  return DiscoveryResult::NotFound;
}

}  // namespace quorvane

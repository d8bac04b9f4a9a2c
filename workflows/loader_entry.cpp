#include "workflows/loader_entry.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/code_page.h"
#include "device/frame_operations.h"
#include "workflows/device_locks.h"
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

std::optional<DiscoveryResult> EndWithoutRestart(LinkSession& session, DiscoveryResult found) {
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
  return std::nullopt;
}

namespace {

// The device a job alone found, kept from every other program before anything is sent to it
// (it may be another than the one present when the job was set up); false, told, where it
// cannot be.
bool KeptFromOthers(LinkSession& session, StationSeat* seat,
                    const std::vector<PresentDevice>& present,
                    std::vector<PresentDevice>::const_iterator entry) {
  if (seat == nullptr || seat->locks == nullptr || entry == present.end()) return true;
  const auto taken = seat->locks->TakeDevice(entry->info);
  if (taken) return true;
  session.link.reach = DeviceLink::Reach::kKeptElsewhere;
  session.op.AppendLog(RefusalText(taken.error()));
  return false;
}

// The job of a station of one, or a link no station set up: finds its device afresh, then
// keeps to the device it found: the text commands, the poll for the loader and the transfers
// all go to that one, even when others are present.
DiscoveryResult EnterLoaderAlone(LinkSession& session, StationSeat* seat, const Pause& pause) {
  session.link.ForgetFoundDevice();
  const DiscoveryResult found = session.link.FindDevice();
  session.link.FollowAsFound();
  const auto& present = session.link.discovered().present;
  const auto entry = std::find_if(present.begin(), present.end(), [&](const PresentDevice& d) {
    return d.info.path == session.link.discovered().DevicePath;
  });
  session.link.reach = found == DiscoveryResult::NotFound ? DeviceLink::Reach::kNoDevice
                                                          : DeviceLink::Reach::kReached;
  if (!KeptFromOthers(session, seat, present, entry)) return DiscoveryResult::NotFound;
  const DeviceIdentity before = session.link.discovered().identity;
  if (found != DiscoveryResult::NotFound && session.link.discovered().present.size() > 1) {
    session.op.AppendLog(std::to_string(session.link.discovered().present.size()) +
                         messages::kSeveralDevices + ForLog(before.Describe()));
  }
  if (const auto ended = EndWithoutRestart(session, found)) return *ended;
  if (entry == present.end()) return DiscoveryResult::NotFound;
  if (FollowKeyFor(present, *entry) == FollowKey::kIndistinct) {
    session.link.reach = DeviceLink::Reach::kIndistinct;
    // Once restarted it could not be told from the others: nothing is sent to any of them.
    session.op.AppendLog(std::to_string(session.link.discovered().present.size()) +
                         messages::kIndistinctDevices);
    TellPresent(session);
    session.op.AppendLog(messages::kHowToChooseOne);
    return DiscoveryResult::NotFound;
  }
  if (seat == nullptr) {
    // No station's listings follow it across a restart: nothing is sent.
    session.op.AppendLog(messages::kUndetectedDevice);
    return DiscoveryResult::NotFound;
  }
  // The station's listings tell which loader is its device: the entry found is the seat's.
  seat->device = *entry;
  (void)seat->roster.Claim(seat->job, seat->device);
  const bool only = present.size() == 1;
  return RestartIntoLoader(session, *seat,
                           only ? messages::kTakingLoader : messages::kTakingLoaderAmong, pause);
}

}  // namespace

DiscoveryResult EnterLoader(LinkSession& session, const Pause& pause) {
  StationSeat* seat = session.link.seat;
  if (seat != nullptr && !seat->alone) return EnterLoaderAmong(session, *seat, pause);
  return EnterLoaderAlone(session, seat, pause);
}

}  // namespace quorvane

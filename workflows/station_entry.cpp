#include "workflows/station_entry.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "device/frame_operations.h"
#include "workflows/device_locks.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// A restart under way in the station's roster, ended whichever way the loader entry ends.
class RestartHold {
 public:
  explicit RestartHold(StationSeat& seat) : seat_(seat) {}
  RestartHold(const RestartHold&) = delete;
  RestartHold& operator=(const RestartHold&) = delete;
  // Also a restart that only waited: a lone one holds back new restarts while it waits.
  ~RestartHold() { seat_.roster.EndRestart(seat_.job); }

  // Waits until the device may restart; false when the job was asked to stop meanwhile (which
  // is then told).
  bool Start(LinkSession& session, DeviceRoster::Restart how, const Pause& pause) {
    for (bool told = false; !seat_.roster.TryStartRestart(seat_.job, how); told = true) {
      if (!told) session.op.AppendLog(messages::kWaitingForTurn);
      if (session.Stopping()) {
        session.op.AppendLog(messages::kStoppedUnchanged);
        return false;
      }
      pause(PauseMs);
    }
    return true;
  }

 private:
  StationSeat& seat_;
};

}  // namespace

DiscoveryResult EnterLoaderAmong(LinkSession& session, StationSeat& seat, const Pause& pause) {
  DeviceLink& link = session.link;
  DeviceRoster& roster = seat.roster;
  // The job's device is the entry it was started on, and no other, whatever came meanwhile.
  const auto first = roster.Latest();
  if (!Lists(first->devices, seat.device)) {
    link.reach = DeviceLink::Reach::kNoDevice;
    session.op.AppendLog(messages::kUndetectedDevice);
    return DiscoveryResult::NotFound;
  }
  link.reach = DeviceLink::Reach::kReached;
  const DiscoveryResult found = link.TakeDevice(seat.device, first->devices);
  if (const auto ended = EndWithoutRestart(session, found)) return *ended;
  return RestartIntoLoader(session, seat, messages::kTakingLoaderAmong, pause);
}

namespace {

// Sends the two text commands; the listing the second went out by, or none where the job
// stopped or the device could not be sent them (told).
std::optional<std::vector<PresentDevice>> SendTextCommands(LinkSession& session,
                                                           const Pause& pause) {
  DeviceLink& link = session.link;
  std::vector<PresentDevice> baseline;
  for (const char* command : {messages::kFirstTextCommand, messages::kSecondTextCommand}) {
    if (session.Stopping()) {
      session.op.AppendLog(messages::kStoppedUnchanged);
      return std::nullopt;
    }
    if (SendTextCommand(session, command) == TextCommandResult::kNotSent) {
      if (link.discovered().last_found == DiscoveryResult::NotFound) {
        session.op.AppendLog(messages::kUndetectedDevice);
      }
      return std::nullopt;
    }
    baseline = link.discovered().present;
    pause(PauseMs);
  }
  return baseline;
}

// The loader a job sees for its device, kept from every other program from that moment, before
// it is taken; false, told, where another program has it or it cannot be kept.
bool LoaderKeptFromOthers(LinkSession& session, StationSeat& seat, const PresentDevice& loader) {
  if (seat.locks == nullptr) return true;
  const auto taken = seat.locks->TakeLoader(loader.info);
  if (taken) return true;
  session.op.AppendLog(taken.error().held ? std::string(messages::kLoaderTakenElsewhere)
                                          : messages::LoaderNotKept(taken.error().message));
  return false;
}

// Waits for the loader the listings show the device restarted into, after `baseline`, and
// takes it as the job's (see RestartIntoLoader).
DiscoveryResult AwaitLoader(LinkSession& session, StationSeat& seat,
                            const std::vector<PresentDevice>& baseline, const char* taking,
                            const Pause& pause) {
  DeviceLink& link = session.link;
  DeviceRoster& roster = seat.roster;
  const PresentDevice& device = seat.device;
  const auto claimed = [&](const PresentDevice& d) { return roster.Claimed(d); };
  // Without a port, the one new loader is taken once it stayed the only one for a while, and
  // an application back where the device was is told once it stayed that long (RestartSearch).
  const std::chrono::milliseconds settle =
      device.info.port.empty() ? roster.settle() : std::chrono::milliseconds(0);
  RestartSearch search(baseline, device, settle);
  std::optional<PresentDevice> candidate;
  std::chrono::steady_clock::time_point candidate_since;
  for (int poll = 0; poll < LoaderPolls; ++poll) {
    if (session.Stopping()) {
      session.op.AppendLog(messages::kStoppedUnchanged);
      return DiscoveryResult::NotFound;
    }
    const auto now = roster.Latest();
    const RestartFinding finding =
        search.Look(now->devices, claimed, roster.OthersRestarting(seat.job), roster.Now());
    if (finding.kind == RestartFinding::Kind::kBackUnrestarted) {
      session.op.AppendLog(messages::kBackUnrestarted);
      return DiscoveryResult::NotFound;
    }
    if (finding.kind == RestartFinding::Kind::kUnsure) {
      link.reach = DeviceLink::Reach::kIndistinct;
      session.op.AppendLog(messages::kUnsureWhichCameBack);
      return DiscoveryResult::NotFound;
    }
    if (finding.kind != RestartFinding::Kind::kTaken) {
      candidate.reset();
    } else if (!candidate || !SameEntry(*candidate, finding.loader)) {
      if (!LoaderKeptFromOthers(session, seat, finding.loader)) return DiscoveryResult::NotFound;
      candidate = finding.loader;
      candidate_since = roster.Now();
    }
    if (candidate && roster.Now() - candidate_since >= settle &&
        roster.Claim(seat.job, finding.loader)) {
      link.TakeDevice(finding.loader, now->devices);
      if (finding.loader.info.serial.empty() || finding.loader.info.serial != device.info.serial) {
        session.op.AppendLog(taking + Utf8ToCodePage(finding.loader.identity().Describe()));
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

}  // namespace

DiscoveryResult RestartIntoLoader(LinkSession& session, StationSeat& seat, const char* taking,
                                  const Pause& pause) {
  DeviceLink& link = session.link;
  DeviceRoster& roster = seat.roster;
  // The station's listing for every discovery until the loader is taken; where the station is
  // the job's own, it goes with it.
  auto listing = std::exchange(link.listing, [&roster] { return roster.Latest()->devices; });
  struct Restore {
    DeviceLink& link;
    std::function<std::vector<PresentDevice>()>& listing;
    ~Restore() { link.listing = std::move(listing); }
  } restore{link, listing};
  const PresentDevice& device = seat.device;
  link.TakeDevice(device, link.discovered().present);
  RestartHold hold(seat);
  if (!hold.Start(session,
                  device.info.port.empty() ? DeviceRoster::Restart::kAlone
                                           : DeviceRoster::Restart::kSideBySide,
                  pause)) {
    return DiscoveryResult::NotFound;
  }
  // The listing the second text command goes out by: what came or left after it tells.
  const auto baseline = SendTextCommands(session, pause);
  if (!baseline) return DiscoveryResult::NotFound;
  return AwaitLoader(session, seat, *baseline, taking, pause);
}

}  // namespace quorvane

#include "workflows/jobs.h"

#include <cstdio>
#include <optional>
#include <string>

#include "convert/image_reader.h"
#include "workflows/device_roster.h"
#include "workflows/download.h"
#include "workflows/erase.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// A state no station set up (a worker driven on its own, as the workflow tests drive them) is
// a station of one of its own for the job's length: its own listings and seat.
class OwnStation {
 public:
  explicit OwnStation(DeviceLink& link) : link_(link) {
    if (link.seat != nullptr) return;
    roster_.emplace(link.backend(), link.TargetVendorId);
    seat_.emplace(StationSeat{*roster_, roster_->NewJob(), {}, /*alone=*/true});
    link.seat = &*seat_;
  }
  ~OwnStation() {
    if (seat_) link_.seat = nullptr;
  }
  OwnStation(const OwnStation&) = delete;
  OwnStation& operator=(const OwnStation&) = delete;

 private:
  DeviceLink& link_;
  std::optional<DeviceRoster> roster_;
  std::optional<StationSeat> seat_;
};

// Runs `body` under the one-job-at-a-time guard and gives `command` back afterwards. The guard
// is released before the command comes back, so giving it back is truly the job's last act:
// whoever acts on the returned command finds no job running. A job that finds another running
// says so and gives its command back.
template <class Body>
bool RunJob(AppState& state, Operator& op, Command command, Body&& body) {
  if (!state.jobs.TryAcquire()) {
    op.AppendLog(messages::kJobBusy);
    op.EnableCommand(command);
    return false;
  }
  // A request made before the job began still counts; what it did is this job's own.
  state.stop.device_changed = false;
  state.stop.honoured = false;
  bool done = false;
  {
    OwnStation own(state.link);
    done = body();
  }
  state.jobs.Release();
  op.EnableCommand(command);
  return done;
}

// Downloads `image` by the state's rule and tells how it went; the lamp is the caller's.
DownloadResult LoadImage(AppState& state, const LookupImage& image, Operator& op,
                         const Pause& pause) {
  LinkSession session{state.link, state.buffers, op, &state.stop};
  const DownloadResult result = DownloadImage(
      session, image, pause, state.skip_same ? LoadRule::kSkipSame : LoadRule::kAlways);
  switch (result) {
    case DownloadResult::DownloadDone:
      op.AppendLog(messages::kComplete);
      op.AppendLog(messages::kLeaveLoadingMode);
      break;
    case DownloadResult::DownloadDoneDirect:
      op.AppendLog(messages::kComplete);
      break;
    // A skipped load logs no completion text here. The advice on leaving loading mode is added
    // only when the last discovery found the loader, as a device found otherwise has no such mode
    // to leave.
    case DownloadResult::DownloadSkipped:
      if (state.link.discovered().last_found == DiscoveryResult::FoundLoader) {
        op.AppendLog(messages::kLeaveLoadingMode);
      }
      break;
    case DownloadResult::DownloadFailed:
      break;
  }
  // The handle a discovery of the loader keeps is released with the job.
  state.link.CloseDeviceHandles();
  return result;
}

bool LoadFile(AppState& state, Operator& op, const Pause& pause) {
  state.image->Clear();
  op.SetLamp(Lamp::Busy);
  const bool done = ConvertNamedList(state, op) &&
                    LoadImage(state, *state.image, op, pause) != DownloadResult::DownloadFailed;
  op.SetLamp(done ? Lamp::Success : Lamp::Failure);
  return done;
}

bool DeleteData(AppState& state, Operator& op, const Pause& pause) {
  op.SetLamp(Lamp::Busy);
  LinkSession session{state.link, state.buffers, op, &state.stop};
  const bool erased = EraseData(session, pause) == EraseResult::kErased;
  state.link.CloseDeviceHandles();
  op.SetLamp(erased ? Lamp::Success : Lamp::Failure);
  return erased;
}

// What the verify job tells at its end.
void TellVerdict(const LookupImage& image, const VerifyOutcome& outcome, Operator& op) {
  const auto region = image.DataRegion();
  if (outcome.Same()) {
    op.AppendLog(
        messages::DeviceHoldsList(BarcodeCount(image), image.DataLength(), image.HeaderCrc()));
    return;
  }
  // A completed read that is not Same() must carry a first difference, since it is dereferenced
  // unchecked. It is an offset into the data region: 16 is logged as the image's flash address
  // plus 16, and the same offset picks the words that describe the place.
  const std::size_t at = *outcome.first_difference;
  op.AppendLog(messages::DeviceDiffers(static_cast<std::uint32_t>(image.FlashAddress() + at),
                                       DescribeRegionOffset(region, at), outcome.differing_chunks,
                                       outcome.chunks));
}

VerifyOutcome Verify(AppState& state, const LookupImage& image, Operator& op, const Pause& pause) {
  LinkSession session{state.link, state.buffers, op, &state.stop};
  const VerifyOutcome outcome = VerifyImage(session, image, pause);
  // Without a completed read there is nothing to compare, so no verdict is logged.
  if (outcome.result == ReadBackResult::kRead) {
    TellVerdict(image, outcome, op);
    if (outcome.mode == DiscoveryResult::FoundLoader) op.AppendLog(messages::kLeaveLoadingMode);
  }
  state.link.CloseDeviceHandles();
  return outcome;
}

}  // namespace

bool ConvertNamedList(AppState& state, Operator& op) {
  state.list_path.Set(op.ReadPath());
  const auto read = PrepareListInto(state.list_path.Get(),
                                    {state.Require13Digits, false, &state.trust}, op, *state.image);
  state.list_sha256 = read ? read->sha256 : std::string();
  return read.ok();
}

VerifyOutcome VerifyFileWorker(AppState& state, Operator& op, const Pause& pause) {
  VerifyOutcome outcome;
  RunJob(state, op, Command::kLoadFile, [&] {
    state.image->Clear();
    op.SetLamp(Lamp::Busy);
    if (ConvertNamedList(state, op)) outcome = Verify(state, *state.image, op, pause);
    op.SetLamp(outcome.Same() ? Lamp::Success : Lamp::Failure);
    return outcome.Same();
  });
  return outcome;
}

RegionReadOutcome ReadRegionWorker(AppState& state, Operator& op, const Pause& pause) {
  RegionReadOutcome read;
  RunJob(state, op, Command::kLoadFile, [&] {
    op.SetLamp(Lamp::Busy);
    LinkSession session{state.link, state.buffers, op, &state.stop};
    read = ReadDataRegion(session, pause);
    state.link.CloseDeviceHandles();
    if (read.result != ReadBackResult::kRead) {
      op.SetLamp(Lamp::Failure);
      return false;
    }
    if (read.mode == DiscoveryResult::FoundLoader) op.AppendLog(messages::kLeaveLoadingMode);
    if (read.fixed_part_only) op.AppendLog(messages::kFixedPartOnly);
    return true;
  });
  return read;
}

std::vector<std::uint8_t> FlashDumpOf(const RegionReadOutcome& read) {
  // The dump has a fixed size of 2,097,152 bytes and std::copy does not grow it, so FlashBase plus
  // the region's length must not exceed that. An empty region gives a dump of 0xFF throughout.
  std::vector<std::uint8_t> dump(kFlashDumpSize, 0xFF);
  std::copy(read.region.begin(), read.region.end(), dump.begin() + FlashBase);
  return dump;
}

DownloadResult LoadImageWorker(AppState& state, const LookupImage& image, Operator& op,
                               const Pause& pause) {
  DownloadResult result = DownloadResult::DownloadFailed;
  RunJob(state, op, Command::kLoadFile, [&] {
    op.SetLamp(Lamp::Busy);
    result = LoadImage(state, image, op, pause);
    const bool done = result != DownloadResult::DownloadFailed;
    op.SetLamp(done ? Lamp::Success : Lamp::Failure);
    return done;
  });
  return result;
}

VerifyOutcome VerifyImageWorker(AppState& state, const LookupImage& image, Operator& op,
                                const Pause& pause) {
  VerifyOutcome outcome;
  RunJob(state, op, Command::kLoadFile, [&] {
    op.SetLamp(Lamp::Busy);
    outcome = Verify(state, image, op, pause);
    op.SetLamp(outcome.Same() ? Lamp::Success : Lamp::Failure);
    return outcome.Same();
  });
  return outcome;
}

bool LoadFileWorker(AppState& state, Operator& op, const Pause& pause) {
  return RunJob(state, op, Command::kLoadFile, [&] { return LoadFile(state, op, pause); });
}

bool DeleteDataWorker(AppState& state, Operator& op, const Pause& pause) {
  return RunJob(state, op, Command::kDeleteData, [&] { return DeleteData(state, op, pause); });
}

}  // namespace quorvane

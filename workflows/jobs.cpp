#include "workflows/jobs.h"

#include "convert/barcode_list.h"
#include "convert/messages.h"
#include "workflows/download.h"
#include "workflows/erase.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// Holds the one-job-at-a-time guard for the length of a job; a job that finds another
// running says so and gives its command back.
class JobTurn {
 public:
  JobTurn(DeviceJobGuard& guard, Operator& op, Command command)
      : guard_(guard), acquired_(guard.TryAcquire()) {
    if (!acquired_) {
      op.AppendLog(messages::kJobBusy);
      op.EnableCommand(command);
    }
  }
  ~JobTurn() {
    if (acquired_) guard_.Release();
  }
  JobTurn(const JobTurn&) = delete;
  JobTurn& operator=(const JobTurn&) = delete;
  explicit operator bool() const { return acquired_; }

 private:
  DeviceJobGuard& guard_;
  bool acquired_;
};

bool Convert(AppState& state, Operator& op) {
  state.ListPath.Set(op.ReadPath());
  auto entries = ReadBarcodeList(state.ListPath.Get(), state.Require13Digits, op);
  if (!entries) return false;
  op.AppendLog(messages::kInTransition);
  BuildLookupImage(*entries, *state.image);
  op.AppendLog(messages::kConversionSuccess);
  return true;
}

}  // namespace

bool LoadFileWorker(AppState& state, Operator& op, const Pause& pause) {
  const JobTurn turn(state.jobs, op, Command::LoadFile);
  if (!turn) return false;
  state.image->Clear();
  op.SetLamp(Lamp::Busy);
  LinkSession session{state.link, state.buffers, op};
  bool done = false;
  if (Convert(state, op)) {
    const DownloadResult result = DownloadImage(session, *state.image, pause);
    if (result != DownloadResult::DownloadFailed) {
      op.AppendLog(messages::kComplete);
      if (result == DownloadResult::DownloadDone) op.AppendLog(messages::kLeaveLoadingMode);
      done = true;
    }
  }
  // The handle a discovery of the loader keeps is released with the job.
  state.link.CloseDeviceHandles();
  op.SetLamp(done ? Lamp::Success : Lamp::Failure);
  op.EnableCommand(Command::LoadFile);
  return done;
}

bool DeleteDataWorker(AppState& state, Operator& op, const Pause& pause) {
  const JobTurn turn(state.jobs, op, Command::DeleteData);
  if (!turn) return false;
  op.SetLamp(Lamp::Busy);
  LinkSession session{state.link, state.buffers, op};
  const bool failed = EraseData(session, pause);
  state.link.CloseDeviceHandles();
  op.SetLamp(failed ? Lamp::Failure : Lamp::Success);
  op.EnableCommand(Command::DeleteData);
  return !failed;
}

}  // namespace quorvane

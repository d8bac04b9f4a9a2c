#include "workflows/jobs.h"

#include "convert/barcode_list.h"
#include "convert/messages.h"
#include "workflows/download.h"
#include "workflows/erase.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// Runs `body` under the one-job-at-a-time guard and gives `command` back afterwards. The guard
// is released before the command comes back, so giving it back is truly the job's last act:
// whoever acts on the returned command finds no job running. A job that finds another running
// says so and gives its command back.
template <class Body>
bool RunJob(DeviceJobGuard& guard, Operator& op, Command command, Body&& body) {
  if (!guard.TryAcquire()) {
    op.AppendLog(messages::kJobBusy);
    op.EnableCommand(command);
    return false;
  }
  const bool done = body();
  guard.Release();
  op.EnableCommand(command);
  return done;
}

bool Convert(AppState& state, Operator& op) {
  state.ListPath.Set(op.ReadPath());
  auto entries = ReadBarcodeList(state.ListPath.Get(), state.Require13Digits, op);
  if (!entries) return false;
  op.AppendLog(messages::kInTransition);
  BuildLookupImage(*entries, *state.image);
  op.AppendLog(messages::kConversionSuccess);
  return true;
}

bool LoadFile(AppState& state, Operator& op, const Pause& pause) {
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
  return done;
}

bool DeleteData(AppState& state, Operator& op, const Pause& pause) {
  op.SetLamp(Lamp::Busy);
  LinkSession session{state.link, state.buffers, op};
  const bool failed = EraseData(session, pause);
  state.link.CloseDeviceHandles();
  op.SetLamp(failed ? Lamp::Failure : Lamp::Success);
  return !failed;
}

}  // namespace

bool LoadFileWorker(AppState& state, Operator& op, const Pause& pause) {
  return RunJob(state.jobs, op, Command::LoadFile, [&] { return LoadFile(state, op, pause); });
}

bool DeleteDataWorker(AppState& state, Operator& op, const Pause& pause) {
  return RunJob(state.jobs, op, Command::DeleteData, [&] { return DeleteData(state, op, pause); });
}

}  // namespace quorvane

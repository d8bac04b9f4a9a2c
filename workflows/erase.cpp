/*
 * Erases the stored lookup data's first sector in a single pass: EnterLoader finds the device,
 * OpenDevice opens it, one erase frame goes to FlashBase, and the closing command matching how the
 * device was found ends it.
 */
#include "workflows/erase.h"

#include "device/frame_operations.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

EraseResult EraseData(LinkSession& session, const Pause& pause) {
  // Unlike a download, the erase frame goes out over whatever the previous frame left.
  session.op.AppendLog(messages::kLookingForEquipment);
  const DiscoveryResult found = EnterLoader(session, pause);
  if (found == DiscoveryResult::NotFound) return EraseResult::kFailed;

  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kUndetectedDevice);
    TellOpenFailure(session);
    return EraseResult::kFailed;
  }
  // The last look at a stop request: from here the sector is erased and the device closed without
  // asking again, so the log can still say that nothing changed.
  if (session.Stopping()) {
    session.op.AppendLog(messages::kStoppedUnchanged);
    return EraseResult::kFailed;
  }
  session.ChangingDevice();
  session.op.SetProgress(0);
  session.op.AppendLog(messages::kEradicatingData);
  if (EraseSector(session, device, FlashBase) == FrameStatus::kFailed) return EraseResult::kFailed;
  if (found == DiscoveryResult::FoundDirect) {
    (void)FinishDirect(session, device, 0);
  } else {
    (void)FinishLoading(session, device);
  }
  device.Close();
  session.link.CloseDeviceHandles();
  session.op.SetProgress(100);
  session.op.AppendLog(messages::kDeleteCompleted);
  return EraseResult::kErased;
}

}  // namespace quorvane

// One report each way with the device, within time limits, and the session a job's frames share.
#pragma once

#include <string>

#include "base/nodiscard.h"
#include "base/operator.h"
#include "base/stop_request.h"
#include "device/device_link.h"
#include "device/report_buffers.h"
#include "device/transfer.h"

namespace quorvane {

// A frame operation's outcome: 0 when the device answered in time, 1 when it did not.
enum class QUORVANE_NODISCARD FrameStatus : int { kOk = 0, kFailed = 1 };

// Everything a transfer works with: the link state, the report buffers and the operator; and
// where a request to stop the job comes in, when anyone can make one.
struct LinkSession {
  DeviceLink& link;
  ReportBuffers& buffers;
  Operator& op;
  StopRequest* stop = nullptr;

  // True when the job is asked to stop; the job then stops at once (marked as honoured).
  bool Stopping() const {
    if (stop == nullptr || !stop->Requested()) return false;
    stop->honoured = true;
    return true;
  }
  // Marks that the device's flash is about to change.
  void ChangingDevice() const {
    if (stop == nullptr) return;
    stop->device_changed = true;
    if (stop->front != nullptr) stop->front->device_changed = true;
  }
};

// Sends OutputReport, report ID in byte 0. Failed when the system refuses the write or it does
// not finish within 4000 ms; a time-out first shows "Out timeout!" and closes the discovery's
// handles. After a failure the device handle is closed (a write still held by the system
// closes it when the system lets go).
FrameStatus WriteReport(LinkSession& session, DeviceHandle& device);

// Reads one input report into InputReport, cleared first. Failed when the system refuses the
// read or no report of the device's vendor collection comes within 1000 ms; nothing is shown.
FrameStatus ReadReport(LinkSession& session, DeviceHandle& device);

// The system's words for a transfer that ran out of time.
std::string TimedOutText();

// The pair for text commands: 4000 ms each; both always close the discovery's handles. A write
// that is refused or times out, and a read that times out, show the system's text in a message
// box. A read that fails because the device went away (it restarts, as after the second text
// command) shows nothing. After any failure the device handle is closed.
TransferOutcome WriteReportBlocking(LinkSession& session, DeviceHandle& device);
TransferOutcome ReadReplyBlocking(LinkSession& session, DeviceHandle& device);

}  // namespace quorvane

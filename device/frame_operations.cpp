/*
 * Runs the device's commands, each as a frame built in the session's OutputReport, written out and
 * answered into its InputReport. Both buffers are shared by all commands of a session, so an
 * answer must be used before the next exchange. The erase, write, read and finish commands work on
 * a handle the caller opened and leave transfer and failure text to Exchange. QueryDirect and
 * SendTextCommand open a handle themselves through OpenDevice, which relies on the path in the
 * link's discovery record.
 */
#include "device/frame_operations.h"

#include <cstring>

#include "device/device_messages.h"

namespace quorvane {
namespace {

enum class Channel { kLog, kMessageBox };

struct FailureTexts {
  const char* write_failed;
  const char* read_failed;
  Channel channel;
};

constexpr FailureTexts kErase{messages::kEraseLoadFailure, messages::kEraseCheckFailure,
                              Channel::kLog};
constexpr FailureTexts kWrite{messages::kWriteLoadFailure, messages::kWriteCheckFailure,
                              Channel::kLog};
constexpr FailureTexts kRead{messages::kReadLoadFailure, messages::kReadCheckFailure,
                             Channel::kLog};
constexpr FailureTexts kFinishLoading{messages::kFinishLoadingLoadFailure,
                                      messages::kFinishLoadingCheckFailure, Channel::kMessageBox};
constexpr FailureTexts kFinishDirect{messages::kFinishDirectLoadFailure,
                                     messages::kFinishDirectCheckFailure, Channel::kMessageBox};

// One write, then one read; no read follows a failed write.
FrameStatus Exchange(LinkSession& session, DeviceHandle& device, const FailureTexts& texts) {
  // Stays null when both halves went through; otherwise it holds the one text told for this
  // exchange, that of the half that failed.
  const char* failure = nullptr;
  if (WriteReport(session, device) == FrameStatus::kFailed) {
    failure = texts.write_failed;
  } else if (ReadReport(session, device) == FrameStatus::kFailed) {
    failure = texts.read_failed;
  }
  if (failure == nullptr) return FrameStatus::kOk;
  if (texts.channel == Channel::kLog) {
    session.op.AppendLog(failure);
  } else {
    session.op.ShowMessage(failure);
  }
  return FrameStatus::kFailed;
}

}  // namespace

// Tells nothing on failure: the caller tests valid(), logs its own text and then calls
// TellOpenFailure.
DeviceHandle OpenDevice(LinkSession& session) {
  HidBackend& backend = session.link.backend();
  return DeviceHandle(backend, backend.Open(session.link.discovered().DevicePath));
}

// The failed open left no handle to ask about, so the backend is asked for its last error with
// nullptr. Callers here do so right after the open, with only a log line between.
void TellOpenFailure(LinkSession& session) {
  session.op.AppendLog(messages::CannotOpen(session.link.discovered().DevicePath,
                                            session.link.backend().LastError(nullptr)));
}

FrameStatus EraseSector(LinkSession& session, DeviceHandle& device, std::uint64_t address) {
  BuildEraseSector(session.buffers.OutputReport, address);
  return Exchange(session, device, kErase);
}

// `data` is copied into the frame before the write starts, and must hold `count` bytes.
FrameStatus WriteChunk(LinkSession& session, DeviceHandle& device, std::uint64_t count,
                       std::uint64_t address, const std::uint8_t* data) {
  BuildWriteChunk(session.buffers.OutputReport, count, address, data);
  return Exchange(session, device, kWrite);
}

FrameStatus ReadChunk(LinkSession& session, DeviceHandle& device, std::uint64_t count,
                      std::uint64_t address, std::uint8_t* dest) {
  BuildReadChunk(session.buffers.OutputReport, count, address);
  // `count` is masked as in the request frame: 52 copies 52 bytes, 63 is cut to 60, and 64 masks
  // to 0 and copies nothing.
  const FrameStatus status = Exchange(session, device, kRead);
  // The answer carries at most 60 data bytes from byte 4 on.
  const std::size_t n = std::min<std::size_t>(count & 0x3F, ReportSize - 4);
  // After a failed exchange `dest` keeps what it held, as InputReport then has no answer to this
  // request.
  if (status == FrameStatus::kOk && n > 0) {
    std::memcpy(dest, session.buffers.InputReport.data() + 4, n);
  }
  return status;
}

FrameStatus FinishLoading(LinkSession& session, DeviceHandle& device) {
  BuildFinishLoading(session.buffers.OutputReport);
  return Exchange(session, device, kFinishLoading);
}

FrameStatus FinishDirect(LinkSession& session, DeviceHandle& device, std::uint8_t value) {
  BuildFinishDirect(session.buffers.OutputReport, value);
  return Exchange(session, device, kFinishDirect);
}

// Needs a path from an earlier discovery. It calls the transfers directly instead of through
// Exchange, so it adds no failure text for a missing answer; the caller learns of it from
// kNoAnswer.
DirectAnswer QueryDirect(LinkSession& session) {
  BuildQueryDirect(session.buffers.OutputReport, session.link.query_pattern);
  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kDeviceDoesNotExist);
    TellOpenFailure(session);
    return {DirectAnswer::Kind::kNotOpened};
  }
  if (WriteReport(session, device) == FrameStatus::kFailed ||
      ReadReport(session, device) == FrameStatus::kFailed) {
    return {DirectAnswer::Kind::kNoAnswer};
  }
  // The answer byte is passed on as it came; Accepted() lets only the value 1 count as consent.
  return {DirectAnswer::Kind::kAnswered, session.buffers.InputReport[2]};
}

TextCommandResult SendTextCommand(LinkSession& session, std::string_view text) {
  // The vendor id is set on the link itself, so it also holds for discoveries after this call.
  session.link.TargetVendorId = DeviceVendorId;
  // A device in its loader or a direct device ends here as well. Finding a loader can leave a
  // handle open on the link, hence the close before returning.
  if (session.link.FindDevice() != DiscoveryResult::FoundApplication) {
    session.link.CloseDeviceHandles();
    return TextCommandResult::kNotSent;
  }
  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kEquipmentDoesNotExist);
    TellOpenFailure(session);
    session.link.CloseDeviceHandles();
    return TextCommandResult::kNotSent;
  }
  BuildTextCommand(session.buffers.OutputReport, text);
  // Only a write the system refused at once leaves the text unsent. A write or reply that
  // times out has been told in a box, and a device may restart into its loader without
  // replying: the reply is not examined, and the loader's poll decides.
  const TransferOutcome written = WriteReportBlocking(session, device);
  if (written == TransferOutcome::kRefused) return TextCommandResult::kNotSent;
  // A reply is waited for only after a complete write; after a timed-out write the result is still
  // kSent, without a read.
  if (written == TransferOutcome::kDone) (void)ReadReplyBlocking(session, device);
  session.link.CloseDeviceHandles();
  return TextCommandResult::kSent;
}

}  // namespace quorvane

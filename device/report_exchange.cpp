#include "device/report_exchange.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include "device/device_messages.h"

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

enum class Outcome { kDone, kRefused, kTimedOut };

Outcome BoundedWrite(DeviceHandle& device, const std::uint8_t* data, std::size_t length,
                     int limit_ms) {
  switch (device.WriteWithin(data, length, limit_ms)) {
    case DeviceHandle::WriteOutcome::kDone:
      return Outcome::kDone;
    case DeviceHandle::WriteOutcome::kRefused:
      return Outcome::kRefused;
    case DeviceHandle::WriteOutcome::kTimedOut:
      break;
  }
  return Outcome::kTimedOut;
}

// Reads until a report of the vendor collection arrives. Where one handle carries every
// collection of the interface, reports of the others are passed over within the same limit.
Outcome BoundedRead(DeviceHandle& device, std::uint8_t* data, std::size_t length, int limit_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Outcome::kTimedOut;
    std::fill(data, data + length, std::uint8_t{0});
    const int got =
        device.backend()->Read(device.get(), data, length, static_cast<int>(left.count()));
    if (got < 0) return Outcome::kRefused;
    if (got == 0) return Outcome::kTimedOut;
    if (data[0] == ReportId) return Outcome::kDone;
  }
}

std::string TimedOutText() {
  return std::generic_category().message(ETIMEDOUT);
}

std::string RefusedText(DeviceHandle& device) {
  return device.valid() ? device.backend()->LastError(device.get()) : TimedOutText();
}

void ClearInput(ReportBuffers& buffers) {
  buffers.InputReport.fill(0);
}

}  // namespace

FrameStatus WriteReport(LinkSession& session, DeviceHandle& device) {
  session.buffers.OutputReport[0] = ReportId;
  const Outcome outcome = BoundedWrite(device, session.buffers.OutputReport.data(),
                                       session.link.Caps.output_report_length, WriteLimitMs);
  if (outcome == Outcome::kDone) return FrameStatus::Ok;
  if (outcome == Outcome::kTimedOut) {
    session.link.CloseDeviceHandles();
    session.op.ShowMessage(messages::kOutTimeout);
  }
  device.Close();
  return FrameStatus::Failed;
}

FrameStatus ReadReport(LinkSession& session, DeviceHandle& device) {
  ClearInput(session.buffers);
  const Outcome outcome = BoundedRead(device, session.buffers.InputReport.data(),
                                      session.link.Caps.input_report_length, ReadLimitMs);
  if (outcome == Outcome::kDone) return FrameStatus::Ok;
  ClearInput(session.buffers);
  device.Close();
  return FrameStatus::Failed;
}

FrameStatus WriteReportBlocking(LinkSession& session, DeviceHandle& device) {
  session.buffers.OutputReport[0] = ReportId;
  const Outcome outcome = BoundedWrite(device, session.buffers.OutputReport.data(),
                                       session.link.Caps.output_report_length, BlockingLimitMs);
  session.link.CloseDeviceHandles();
  if (outcome == Outcome::kDone) return FrameStatus::Ok;
  session.op.ShowMessage(outcome == Outcome::kTimedOut ? TimedOutText() : RefusedText(device));
  device.Close();
  return FrameStatus::Failed;
}

FrameStatus ReadReplyBlocking(LinkSession& session, DeviceHandle& device) {
  ClearInput(session.buffers);
  const Outcome outcome = BoundedRead(device, session.buffers.InputReport.data(),
                                      session.link.Caps.input_report_length, BlockingLimitMs);
  session.link.CloseDeviceHandles();
  if (outcome == Outcome::kDone) return FrameStatus::Ok;
  session.op.ShowMessage(outcome == Outcome::kTimedOut ? TimedOutText() : RefusedText(device));
  device.Close();
  return FrameStatus::Failed;
}

}  // namespace quorvane

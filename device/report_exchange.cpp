/*
 * Moves one report at a time between the session's buffers and an open device, under a time limit,
 * and turns the outcome into closed handles, messages and a result. Outgoing bytes come from
 * OutputReport; an accepted answer lands in InputReport, which is cleared before each read.
 * WriteReport and ReadReport close nothing on success, while the two blocking variants close the
 * link's handles after every attempt. All four close the handle they were given on failure.
 */
#include "device/report_exchange.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include "device/device_messages.h"

namespace quorvane {
namespace {

TransferOutcome BoundedWrite(DeviceHandle& device, const std::uint8_t* data, std::size_t length,
                             int limit_ms) {
  // A collection whose reports are longer than the buffer gets the rest as zeros.
  std::vector<std::uint8_t> longer;
  // With a length of 65 the device gets the 64 buffer bytes and one zero; with 33 it gets only the
  // first 33.
  if (length > ReportSize) {
    longer.assign(length, 0);
    std::copy_n(data, ReportSize, longer.begin());
    data = longer.data();
  }
  return device.WriteWithin(data, length, limit_ms);
}

// Reads until a report of the vendor collection arrives and keeps what fits the buffer. Where
// one handle carries every collection of the interface, reports of the others are passed over
// within the same limit.
TransferOutcome BoundedRead(DeviceHandle& device, const DeviceCaps& caps, ReportBuffers& buffers,
                            int limit_ms) {
  Clock& clock = device.backend()->clock();
  const auto deadline = clock.Now() + std::chrono::milliseconds(limit_ms);
  // At least one byte, so that report[0] below exists even when the collection's input length is
  // 0.
  std::vector<std::uint8_t> report(std::max(caps.input_report_length, std::size_t{1}));
  for (;;) {
    // Rounded up, so that 0.4 ms left still waits 1 ms. The deadline is fixed before the loop:
    // with a limit of 500 ms, a report passed over after 200 ms leaves 300 for the next read.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.Now());
    if (left.count() <= 0) return TransferOutcome::kTimedOut;
    // Keeps bytes of a passed-over report from showing up behind a shorter one.
    std::fill(report.begin(), report.end(), std::uint8_t{0});
    const int got = device.backend()->Read(device.get(), report.data(), report.size(),
                                           static_cast<int>(left.count()));
    if (got < 0) return TransferOutcome::kRefused;
    if (got == 0) return TransferOutcome::kTimedOut;
    if (!caps.IsVendorInput(report[0])) continue;
    // A report longer than 64 bytes is cut; a shorter one leaves the tail as the caller cleared
    // it.
    std::copy_n(report.begin(), std::min(report.size(), buffers.InputReport.size()),
                buffers.InputReport.begin());
    return TransferOutcome::kDone;
  }
}

std::string RefusedText(DeviceHandle& device) {
  return device.valid() ? device.backend()->LastError(device.get()) : TimedOutText();
}

void ClearInput(ReportBuffers& buffers) {
  buffers.InputReport.fill(0);
}

}  // namespace

std::string TimedOutText() {
#ifdef _WIN32
  return std::system_category().message(1460);  // ERROR_TIMEOUT
#else
  return std::generic_category().message(ETIMEDOUT);
#endif
}

// A timed-out write also closes the link's handles and shows a message; a refused one closes only
// the given handle and shows nothing.
FrameStatus WriteReport(LinkSession& session, DeviceHandle& device) {
  session.buffers.OutputReport[0] = ReportId;
  const TransferOutcome outcome = BoundedWrite(device, session.buffers.OutputReport.data(),
                                               session.link.discovered().caps.output_report_length,
                                               session.link.limits.write_ms);
  if (outcome == TransferOutcome::kDone) return FrameStatus::kOk;
  if (outcome == TransferOutcome::kTimedOut) {
    session.link.CloseDeviceHandles();
    session.op.ShowMessage(messages::kOutTimeout);
  }
  device.Close();
  return FrameStatus::kFailed;
}

FrameStatus ReadReport(LinkSession& session, DeviceHandle& device) {
  ClearInput(session.buffers);
  const TransferOutcome outcome = BoundedRead(device, session.link.discovered().caps,
                                              session.buffers, session.link.limits.read_ms);
  if (outcome == TransferOutcome::kDone) return FrameStatus::kOk;
  ClearInput(session.buffers);
  device.Close();
  return FrameStatus::kFailed;
}

// Shows refusals as well as time-outs, unlike WriteReport. The refusal text is fetched before
// device.Close(), as LastError is asked through the handle.
TransferOutcome WriteReportBlocking(LinkSession& session, DeviceHandle& device) {
  session.buffers.OutputReport[0] = ReportId;
  const TransferOutcome outcome = BoundedWrite(device, session.buffers.OutputReport.data(),
                                               session.link.discovered().caps.output_report_length,
                                               session.link.limits.blocking_ms);
  session.link.CloseDeviceHandles();
  if (outcome == TransferOutcome::kDone) return outcome;
  session.op.ShowMessage(outcome == TransferOutcome::kTimedOut ? TimedOutText()
                                                               : RefusedText(device));
  device.Close();
  return outcome;
}

TransferOutcome ReadReplyBlocking(LinkSession& session, DeviceHandle& device) {
  ClearInput(session.buffers);
  const TransferOutcome outcome = BoundedRead(device, session.link.discovered().caps,
                                              session.buffers, session.link.limits.blocking_ms);
  session.link.CloseDeviceHandles();
  if (outcome == TransferOutcome::kDone) return outcome;
  // A device that restarts as it takes the command goes away without replying: the loader's
  // poll tells what happened, so nothing is shown for it.
  if (outcome == TransferOutcome::kTimedOut) session.op.ShowMessage(TimedOutText());
  device.Close();
  return outcome;
}

}  // namespace quorvane

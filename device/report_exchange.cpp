#include "device/report_exchange.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "device/device_messages.h"

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

enum class Outcome { kDone, kRefused, kTimedOut };

// A write the system may hold longer than the limit runs on a helper thread. When the limit
// passes first, the helper keeps the device and closes it once the system lets the write go.
struct PendingWrite {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  int result = -1;
};

Outcome BoundedWrite(DeviceHandle& device, const std::uint8_t* data, std::size_t length,
                     int limit_ms) {
  HidBackend& backend = *device.backend();
  if (!backend.WritesMayBlock()) {
    return backend.Write(device.get(), data, length) < 0 ? Outcome::kRefused : Outcome::kDone;
  }
  auto pending = std::make_shared<PendingWrite>();
  HidDevice* raw = device.get();
  std::thread writer(
      [pending, &backend, raw, report = std::vector<std::uint8_t>(data, data + length)] {
        const int result = backend.Write(raw, report.data(), report.size());
        std::lock_guard lock(pending->mutex);
        pending->result = result;
        pending->done = true;
        if (pending->abandoned) backend.Close(raw);
        pending->finished.notify_all();
      });
  std::unique_lock lock(pending->mutex);
  if (pending->finished.wait_for(lock, std::chrono::milliseconds(limit_ms),
                                 [&] { return pending->done; })) {
    lock.unlock();
    writer.join();
    return pending->result < 0 ? Outcome::kRefused : Outcome::kDone;
  }
  pending->abandoned = true;
  device.Release();
  lock.unlock();
  writer.detach();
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

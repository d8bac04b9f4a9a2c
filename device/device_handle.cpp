#include "device/device_handle.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

using SteadyTime = std::chrono::steady_clock;

// Waits a little by spinning, which costs a few microseconds less than sleeping and waking
// when the other side answers quickly, as it does for every report on a working device.
template <class Ready>
bool SpinUntil(Ready ready) {
  const auto until = SteadyTime::now() + std::chrono::microseconds(200);
  while (!ready()) {
    if (SteadyTime::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

// A thread that performs a handle's writes, so that the caller can stop waiting at its limit
// even where the system holds a write longer. One write at a time.
class BoundedWriter {
 public:
  BoundedWriter(HidBackend& backend, HidDevice* device) : shared_(std::make_shared<Shared>()) {
    shared_->backend = &backend;
    shared_->device = device;
    thread_ = std::thread(Run, shared_, ClockMember(backend.clock()));
  }

  ~BoundedWriter() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->phase.store(kStop);
    }
    shared_->backend->clock().NotifyAll(shared_->wake);
    thread_.join();
  }

  BoundedWriter(const BoundedWriter&) = delete;
  BoundedWriter& operator=(const BoundedWriter&) = delete;

  TransferOutcome Write(const std::uint8_t* data, std::size_t length, int limit_ms) {
    Shared& s = *shared_;
    Clock& clock = s.backend->clock();
    s.data.assign(data, data + length);
    {
      std::lock_guard lock(s.mutex);
      s.phase.store(kRequested);
    }
    clock.NotifyAll(s.wake);
    const auto done = [&] { return s.phase.load(std::memory_order_acquire) == kDone; };
    if (!(clock.Real() && SpinUntil(done))) {
      std::unique_lock lock(s.mutex);
      if (!clock.WaitUntil(lock, s.wake, clock.Now() + std::chrono::milliseconds(limit_ms), done)) {
        // The writer keeps the device and closes it once the system lets the write go; the
        // backend keeps the writer until then.
        s.abandoned = true;
        s.backend->AdoptAbandonedWrite(std::move(thread_));
        return TransferOutcome::kTimedOut;
      }
    }
    const int result = s.result;
    s.phase.store(kIdle);
    return result < 0 ? TransferOutcome::kRefused : TransferOutcome::kDone;
  }

 private:
  enum Phase { kIdle, kRequested, kDone, kStop };

  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<int> phase{kIdle};
    std::vector<std::uint8_t> data;
    int result = 0;
    bool abandoned = false;
    HidBackend* backend = nullptr;
    HidDevice* device = nullptr;
  };

  static void Run(const std::shared_ptr<Shared>& shared, ClockMember member) {
    member.Bind();
    Shared& s = *shared;
    Clock& clock = s.backend->clock();
    const auto asked = [&] {
      const int phase = s.phase.load(std::memory_order_acquire);
      return phase == kRequested || phase == kStop;
    };
    for (;;) {
      if (!(clock.Real() && SpinUntil(asked))) {
        std::unique_lock lock(s.mutex);
        clock.WaitUntil(lock, s.wake, Clock::kNever, asked);
      }
      if (s.phase.load() == kStop) return;
      const int result = s.backend->Write(s.device, s.data.data(), s.data.size());
      {
        std::lock_guard lock(s.mutex);
        s.result = result;
        s.phase.store(kDone, std::memory_order_release);
        if (s.abandoned) {
          s.backend->Close(s.device);
          s.backend->AbandonedWriteEnded();
          return;
        }
      }
      clock.NotifyAll(s.wake);
    }
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

DeviceHandle::DeviceHandle() = default;

DeviceHandle::DeviceHandle(HidBackend& backend, HidDevice* device)
    : backend_(&backend), device_(device) {}

DeviceHandle::~DeviceHandle() {
  Close();
}

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : backend_(other.backend_),
      device_(std::exchange(other.device_, nullptr)),
      writer_(std::move(other.writer_)) {}

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
  if (this != &other) {
    Close();
    backend_ = other.backend_;
    device_ = std::exchange(other.device_, nullptr);
    writer_ = std::move(other.writer_);
  }
  return *this;
}

void DeviceHandle::Close() {
  writer_.reset();
  if (device_ != nullptr) backend_->Close(std::exchange(device_, nullptr));
}

TransferOutcome DeviceHandle::WriteWithin(const std::uint8_t* data, std::size_t length,
                                          int limit_ms) {
  if (!backend_->WritesMayBlock()) {
    return backend_->Write(device_, data, length) < 0 ? TransferOutcome::kRefused
                                                      : TransferOutcome::kDone;
  }
  if (!writer_) writer_ = std::make_unique<BoundedWriter>(*backend_, device_);
  const TransferOutcome outcome = writer_->Write(data, length, limit_ms);
  if (outcome == TransferOutcome::kTimedOut) {
    writer_.reset();  // detached: it owns the device now
    device_ = nullptr;
  }
  return outcome;
}

}  // namespace quorvane

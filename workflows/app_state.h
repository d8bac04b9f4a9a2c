// What the application owns for its jobs: the device link, the buffers, the image, the list path
// and the stop request.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/stop_request.h"
#include "convert/barcode_list.h"
#include "convert/lookup_image.h"
#include "device/device_link.h"
#include "device/report_buffers.h"
#include "workflows/list_trust.h"

namespace quorvane {

// The barcode list path: written by the Open command and by the load job, which must not
// overlap.
class BarcodeListPath {
 public:
  void Set(std::string path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return path_;
  }

 private:
  mutable std::mutex mutex_;
  std::string path_;
};

// Lets one device job run at a time in the process, whatever starts it.
class DeviceJobGuard {
 public:
  bool TryAcquire() { return !busy_.exchange(true); }
  void Release() { busy_.store(false); }
  bool busy() const { return busy_.load(); }

 private:
  std::atomic<bool> busy_{false};
};

// What one job on one device owns: the link to the device, the report buffers, the lookup
// image, the 13-digit setting and the list path; each job of a station (see StationJob). The
// classic dialog keeps one for its settings, its list and its stop request, and runs each of
// its jobs as a station of one over it. How a job ended is its JobReport, not kept here.
struct AppState {
  explicit AppState(HidBackend& backend) : link(backend) {}

  DeviceLink link;
  ReportBuffers buffers;
  std::unique_ptr<LookupImage> image = std::make_unique<LookupImage>();
  std::atomic<bool> Require13Digits{true};
  // A load first reads the device's list and writes nothing when it is the list's already.
  std::atomic<bool> skip_same{false};
  BarcodeListPath list_path;
  // The SHA-256 of the bytes the last load converted (its job's thread alone writes and reads
  // it); empty where none was read.
  std::string list_sha256;
  // The keys the station trusts with its lists, set once before the first job.
  ListTrust trust;
  DeviceJobGuard jobs;
  // A request to stop the running job at its next frame boundary (Ctrl+C, the window closing).
  StopRequest stop;
};

}  // namespace quorvane

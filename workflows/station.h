#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/operator.h"
#include "base/stop_request.h"
#include "convert/lookup_image.h"
#include "device/device_link.h"
#include "workflows/app_state.h"
#include "workflows/device_roster.h"
#include "workflows/download.h"
#include "workflows/read_back.h"

namespace quorvane {

// What every job of a station takes from the station: how to reach the devices.
struct StationSettings {
  std::uint16_t vendor_id = DeviceVendorId;
  TransferLimits limits;
  QueryBytes query_pattern = QueryPattern();
};

enum class StationTask : std::uint8_t { kLoad, kVerify, kErase, kRead };

// One device's job in a station: its own state over the station's HID services, bound to the
// device as it was found when the job was set up (the job owns that entry in the roster), and
// how the job ended.
class StationJob {
 public:
  // `present`: every barcode device present then, among which the job's device is named.
  StationJob(DeviceRoster& roster, const StationSettings& settings, const PresentDevice& device,
             const std::vector<PresentDevice>& present, const StopRequest& station_stop);
  ~StationJob();
  StationJob(const StationJob&) = delete;
  StationJob& operator=(const StationJob&) = delete;

  const PresentDevice& device() const { return device_; }
  const std::string& name() const { return name_; }

  AppState state;
  // How it ended, once Run has returned.
  bool done = false;
  DownloadResult load = DownloadResult::DownloadFailed;  // kLoad
  VerifyOutcome verify;                                  // kVerify
  RegionReadOutcome read;                                // kRead

  // Runs the task on the device; `image` for kLoad and kVerify.
  void Run(StationTask task, const LookupImage* image, Operator& op, const Pause& pause);

 private:
  PresentDevice device_;
  std::string name_;
  StationSeat seat_;
  bool claimed_ = false;
};

// The devices a station's jobs start on: the present devices `names` name (see ChooseDevice),
// or every one with `all`. Refused (no jobs, `refusal` says why) when a name fits none or
// several, when two names fit one device, or when none is present for `all`.
struct StationChoice {
  enum class Refusal : std::uint8_t { kNone, kNoDevice, kAmbiguous, kTwice };
  Refusal refusal = Refusal::kNone;
  std::string name;  // the name that was refused
  std::vector<PresentDevice> present;
  std::vector<PresentDevice> chosen;
};
StationChoice ChooseStationDevices(DeviceRoster& roster, const std::vector<std::string>& names,
                                   bool all);

// Runs every job at once, each on its own thread, and returns when all have ended. Job i tells
// the operator `operator_for(i)`, from its own thread.
void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, const std::function<Operator&(std::size_t)>& operator_for,
                const Pause& pause = SleepPause);

}  // namespace quorvane

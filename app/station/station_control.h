// The station window's jobs without its widgets: one state (idle, running, armed, stopping),
// the run of jobs or the armed station it owns, and the actions that start and stop them. What
// the jobs tell reaches the window through ToWindow; the window asks the control what may be
// done and shows it.
//
//   StationControl control(backend, settings, to);
//   if (control.state() == StationControl::State::kIdle) control.StartRun(...);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/station/job_events.h"
#include "base/result.h"
#include "workflows/armed.h"
#include "workflows/loader_entry.h"
#include "workflows/prepared_list.h"
#include "workflows/station.h"

namespace quorvane {

class StationControl {
 public:
  enum class State : std::uint8_t { kIdle, kRunning, kArmed, kStopping };

  StationControl(HidBackend& backend, const StationSettings& settings, const ToWindow& to);
  // Stops what runs and waits for it: what it still tells is dropped with the window.
  ~StationControl();
  StationControl(const StationControl&) = delete;
  StationControl& operator=(const StationControl&) = delete;

  State state() const;
  void SetPause(Pause pause) { pause_ = std::move(pause); }

  // A run of `task` on the devices at `paths`, as listed now; each job's end reaches the window
  // as it happens (JobEnded), the counts once all have (RunEnded). The devices the jobs started
  // on; where one is no longer there, its name, and nothing was started.
  struct RunRequest {
    StationTask task = StationTask::kLoad;
    std::vector<std::string> paths;
    std::shared_ptr<const LookupImage> image;
    std::string list_sha256;  // for the records
    std::string list_path;    // what the jobs' operators tell as the list
    JobOptions options;
  };
  struct NotThere {
    std::string name;
  };
  Result<std::vector<PresentDevice>, NotThere> StartRun(const RunRequest& request);
  // Auto-load with `list`; ArmedEnded once it ends.
  void Arm(PreparedList list);

  // Whether a job under way has begun to erase or write its device.
  bool AnyChangedDevice() const;
  // Asks every job under way to stop at its next step; Auto-load ends with it.
  void Stop();
  // Stop, and waits for the jobs to end.
  void StopAndWait();
  // The run or the armed station has told its end: its thread is joined and it is let go.
  void RunEnded();
  void ArmedEnded();

 private:
  struct Run;
  struct Armed;

  HidBackend& backend_;
  const StationSettings& settings_;
  const ToWindow& to_;
  Pause pause_ = SleepPause;
  std::unique_ptr<Run> run_;
  std::unique_ptr<Armed> armed_;
};

}  // namespace quorvane

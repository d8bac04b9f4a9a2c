#include "app/station/station_control.h"

#include <utility>

namespace quorvane {

// Jobs started together, one per device, each on its own thread.
struct StationControl::Run {
  Run(HidBackend& backend, const StationSettings& settings, const ToWindow& to,
      std::string list_sha256)
      : station(backend, settings), observer(to, std::move(list_sha256)) {}
  StationTask task = StationTask::kLoad;
  std::shared_ptr<const LookupImage> image;  // as read once for the run
  Station station;       // the jobs, with the listing and the stop request they share
  RunToWindow observer;  // each job's operator; each job's end as it happens
  std::jthread thread;
};

// The armed station: its list, and the thread that watches for devices.
struct StationControl::Armed {
  Armed(HidBackend& backend, const StationSettings& settings, const ToWindow& to,
        PreparedList prepared)
      : list(std::make_shared<const PreparedList>(std::move(prepared))),
        station(backend, settings),
        observer(to, *list) {}
  const std::shared_ptr<const PreparedList> list;  // as read once when armed
  ArmedOptions options;
  Station station;  // its listing and claims; its stop request ends the armed mode
  ArmedToWindow observer;
  std::jthread thread;
};

StationControl::StationControl(HidBackend& backend, const StationSettings& settings,
                               const ToWindow& to)
    : backend_(backend), settings_(settings), to_(to) {}

StationControl::~StationControl() {
  StopAndWait();
}

void StationControl::StopAndWait() {
  Stop();
  if (run_ && run_->thread.joinable()) run_->thread.join();
  if (armed_ && armed_->thread.joinable()) armed_->thread.join();
}

StationControl::State StationControl::state() const {
  if (!run_ && !armed_) return State::kIdle;
  const StopRequest& stop = run_ ? run_->station.stop() : armed_->station.stop();
  if (stop.requested.load()) return State::kStopping;
  return run_ ? State::kRunning : State::kArmed;
}

Result<std::vector<PresentDevice>, StationControl::NotThere> StationControl::StartRun(
    const RunRequest& request) {
  auto run = std::make_unique<Run>(backend_, settings_, to_, request.list_sha256);
  // Exactly the devices chosen, by their paths as listed now: one gone meanwhile is refused
  // before any is touched.
  const StationChoice choice = ChooseStationDevices(run->station.roster(), request.paths, false);
  if (choice.refusal != StationChoice::Refusal::kNone) return NotThere{choice.name};
  run->task = request.task;
  run->image = request.image;
  run->station.SetUp(choice, request.options);
  for (const PresentDevice& device : choice.chosen) {
    run->observer.AddJob(device.info.path, request.list_path);
  }
  run_ = std::move(run);
  run_->thread = std::jthread([this, run = run_.get()] {
    const std::vector<JobReport> reports =
        run->station.Run(run->task, run->image.get(), run->observer, pause_);
    to_.Post([tally = TallyOf(reports)](StationEvents& e) { e.RunEnded(tally); });
  });
  return choice.chosen;
}

void StationControl::Arm(PreparedList list) {
  armed_ = std::make_unique<Armed>(backend_, settings_, to_, std::move(list));
  armed_->thread = std::jthread([this, armed = armed_.get()] {
    const ArmedEnd end =
        RunArmed(armed->station, armed->list, armed->options, armed->observer, pause_);
    to_.Post([end](StationEvents& e) { e.ArmedEnded(end); });
  });
}

bool StationControl::AnyChangedDevice() const {
  return (run_ && run_->station.AnyChangedDevice()) ||
         (armed_ && armed_->station.AnyChangedDevice());
}

void StationControl::Stop() {
  if (run_) run_->station.stop().requested = true;
  if (armed_) armed_->station.stop().requested = true;
}

void StationControl::RunEnded() {
  if (!run_) return;
  if (run_->thread.joinable()) run_->thread.join();
  run_.reset();
}

void StationControl::ArmedEnded() {
  if (!armed_) return;
  if (armed_->thread.joinable()) armed_->thread.join();
  armed_.reset();
}

}  // namespace quorvane

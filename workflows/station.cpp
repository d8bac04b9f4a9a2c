#include "workflows/station.h"

#include <algorithm>
#include <thread>

#include "workflows/jobs.h"

namespace quorvane {

StationJob::StationJob(HidBackend& backend, const StationSettings& settings,
                       const PresentDevice& device, const std::vector<PresentDevice>& present,
                       RestartTurn& turn, const StopRequest& station_stop)
    : state(backend), device_(device), name_(ShortName(device, present)) {
  DeviceLink& link = state.link;
  link.TargetVendorId = settings.vendor_id;
  link.limits = settings.limits;
  link.query_pattern = settings.query_pattern;
  // The job's first discovery takes exactly this device, and follows it by what told it apart
  // from the others when they all started, whatever comes and goes meanwhile.
  link.device_choice = device.info.path;
  link.settled_follow = FollowKeyFor(present, device);
  link.restart_turn = &turn;
  state.stop.station = &station_stop;
}

void StationJob::Run(StationTask task, const LookupImage* image, Operator& op, const Pause& pause) {
  switch (task) {
    case StationTask::kLoad:
      load = LoadImageWorker(state, *image, op, pause);
      done = load != DownloadResult::DownloadFailed;
      break;
    case StationTask::kVerify:
      verify = VerifyImageWorker(state, *image, op, pause);
      done = verify.Same();
      break;
    case StationTask::kErase:
      done = DeleteDataWorker(state, op, pause);
      break;
    case StationTask::kRead:
      read = ReadRegionWorker(state, op, pause);
      done = read.result == ReadBackResult::kRead;
      break;
  }
}

StationChoice ChooseStationDevices(HidBackend& backend, std::uint16_t vendor_id,
                                   const std::vector<std::string>& names, bool all) {
  StationChoice choice;
  choice.present = ListDevices(backend, vendor_id);
  if (all) {
    choice.chosen = choice.present;
    if (choice.chosen.empty()) choice.refusal = StationChoice::Refusal::kNoDevice;
    return choice;
  }
  for (const std::string& name : names) {
    const DeviceChoice named = ChooseDevice(choice.present, name);
    choice.name = name;
    if (named.kind == DeviceChoice::Kind::kNone) {
      choice.refusal = StationChoice::Refusal::kNoDevice;
    } else if (named.kind == DeviceChoice::Kind::kAmbiguous) {
      choice.refusal = StationChoice::Refusal::kAmbiguous;
    } else if (std::any_of(choice.chosen.begin(), choice.chosen.end(),
                           [&](const auto& d) { return d.info.path == named.device->info.path; })) {
      choice.refusal = StationChoice::Refusal::kTwice;
    } else {
      choice.chosen.push_back(*named.device);
      continue;
    }
    choice.chosen.clear();
    return choice;
  }
  choice.name.clear();
  return choice;
}

void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, const std::function<Operator&(std::size_t)>& operator_for,
                const Pause& pause) {
  std::vector<std::jthread> threads;
  threads.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    threads.emplace_back([&task, image, &pause, op = &operator_for(i), job = jobs[i].get()] {
      job->Run(task, image, *op, pause);
    });
  }
}

}  // namespace quorvane

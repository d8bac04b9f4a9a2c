#include "workflows/station.h"

#include <algorithm>
#include <thread>

#include "workflows/jobs.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

StationJob::StationJob(DeviceRoster& roster, const StationSettings& settings,
                       const PresentDevice& device, const std::vector<PresentDevice>& present,
                       const StopRequest& station_stop)
    : state(roster.backend()),
      device_(device),
      name_(ShortName(device, present)),
      seat_{roster, roster.NewJob(), device} {
  DeviceLink& link = state.link;
  link.TargetVendorId = settings.vendor_id;
  link.limits = settings.limits;
  link.query_pattern = settings.query_pattern;
  // The job works on exactly this entry, and across its restart on the loader the station's
  // listings show for it.
  link.device_choice = device.info.path;
  link.seat = &seat_;
  claimed_ = roster.Claim(seat_.job, device);
  state.stop.station = &station_stop;
}

StationJob::~StationJob() {
  seat_.roster.Release(seat_.job);
}

void StationJob::Run(StationTask task, const LookupImage* image, Operator& op, const Pause& pause) {
  if (!claimed_) {
    // Another job of the station has it: a device never has two.
    op.AppendLog(messages::kJobBusy);
    op.SetLamp(Lamp::Failure);
    return;
  }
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
  // Its comings and goings from now on are no job's: a device plugged in again is an arrival.
  seat_.roster.Release(seat_.job);
}

StationChoice ChooseStationDevices(DeviceRoster& roster, const std::vector<std::string>& names,
                                   bool all) {
  StationChoice choice;
  choice.present = roster.ListNow()->devices;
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

/*
 * Runs one task on several devices side by side, one StationJob and one thread for each. A choice
 * function picks devices from a fresh listing, SetUp builds the jobs, and Run starts them, waits
 * for all and gathers their reports. Jobs share the roster, where each claims its device so that
 * no two work on the same one, and the station's stop request; a lock taken through the backend
 * guards against use from elsewhere. A job on record as holding the list can end without touching
 * its device.
 */
#include "workflows/station.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "records/recorded.h"
#include "records/station_log.h"
#include "workflows/ending_text.h"
#include "workflows/jobs.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

namespace {

// The order decides which cause is reported. A stop that was honoured outranks everything, then
// come reasons the device was not reached, and only then whether the work succeeded.
JobEnding EndingOf(const AppState& state, StationTask task, bool done,
                   const VerifyOutcome& verify) {
  if (state.stop.honoured) return JobEnding::kStopped;
  switch (state.link.reach) {
    case DeviceLink::Reach::kNoDevice:
      return JobEnding::kNoDevice;
    case DeviceLink::Reach::kIndistinct:
      return JobEnding::kIndistinct;
    case DeviceLink::Reach::kKeptElsewhere:
      return JobEnding::kBusyElsewhere;
    case DeviceLink::Reach::kNotTried:
    case DeviceLink::Reach::kReached:
      break;
  }
  if (done) return JobEnding::kDone;
  // A verify that read to the end without being the same found differences; one whose reading
  // broke off falls through to kFailed.
  if (task == StationTask::kVerify && verify.result == ReadBackResult::kRead) {
    return JobEnding::kDifferent;
  }
  return JobEnding::kFailed;
}

}  // namespace

// Each report goes into exactly one count, so the five counts add up to `devices`. Skipped and
// recorded are tested ahead of Done() to keep them out of `done`.
StationTally TallyOf(const std::vector<JobReport>& reports) {
  StationTally tally;
  tally.devices = reports.size();
  for (const JobReport& report : reports) {
    if (report.ending == JobEnding::kSkipped) {
      ++tally.skipped;
    } else if (report.ending == JobEnding::kRecorded) {
      ++tally.recorded;
    } else if (report.Done()) {
      ++tally.done;
    } else if (report.ending == JobEnding::kStopped) {
      ++tally.stopped;
    } else {
      ++tally.failed;
    }
  }
  return tally;
}

// An empty path stands for a station with no device present: the job then has no name and needs no
// claim, and finding the device is left to the run.
StationJob::StationJob(DeviceRoster& roster, const StationSettings& settings,
                       const PresentDevice& device, const std::vector<PresentDevice>& present,
                       const StopRequest& station_stop, bool alone)
    : state(roster.backend()),
      device_(device),
      name_(device.info.path.empty() ? std::string() : ShortName(device, present)),
      seat_{roster, roster.NewJob(), device},
      locks_(roster.backend()) {
  DeviceLink& link = state.link;
  link.TargetVendorId = settings.vendor_id;
  link.limits = settings.limits;
  link.query_pattern = settings.query_pattern;
  // The job works on exactly this entry, and across its restart on the loader the station's
  // listings show for it. Alone, it finds its device afresh and follows it by the same listings.
  link.device_choice = device.info.path;
  // The link keeps a pointer to this object's own seat, and the seat one to its locks, so a job
  // must stay at one address for its whole life. SetUp holds jobs by unique_ptr, which keeps them
  // in place when the vector grows.
  link.seat = &seat_;
  seat_.alone = alone;
  seat_.locks = &locks_;
  // A claim that fails is only remembered here; RunTask tells it and leaves the device alone.
  claimed_ = device.info.path.empty() || roster.Claim(seat_.job, device);
  state.stop.station = &station_stop;
  report_.name = name_;
  report_.record_key = name_;
  report_.job_path = device.info.path;
}

// A state folder that cannot be had gives an empty list, the same as nothing on record, so no
// device is then passed over on the strength of a record.
std::vector<RecordedSeat> RecordedSeats(const std::string& state_dir, const std::string& station,
                                        const std::string& list_sha256) {
  const auto folder = records::StateFolder(state_dir);
  if (!folder) return {};
  std::vector<RecordedSeat> seats;
  for (const records::DeviceCount& device :
       records::RecordedHolding(folder.value(), records::StationName(station), list_sha256)) {
    seats.push_back({device.key, device.serial, device.time, list_sha256});
  }
  return seats;
}

// Here each seat carries the list it was recorded with, where the overload above puts the one
// asked for into all of them.
std::vector<RecordedSeat> RecordedSeats(const std::string& state_dir, const std::string& station) {
  const auto folder = records::StateFolder(state_dir);
  if (!folder) return {};
  std::vector<RecordedSeat> seats;
  for (const records::HeldList& held :
       records::RecordedLists(folder.value(), records::StationName(station))) {
    seats.push_back({held.device.key, held.device.serial, held.device.time, held.list_sha256});
  }
  return seats;
}

// Key and serial must both match: a seat recorded with serial A17 does not vouch for a device with
// serial B03 plugged in at the same place. Without a serial that swap could not be noticed, so an
// empty one matches nothing. The pointer leads into `seats` and lasts only as long as that vector
// is left unchanged.
const RecordedSeat* SeatOnRecord(const std::vector<RecordedSeat>& seats, const std::string& name,
                                 const std::string& serial) {
  if (serial.empty()) return nullptr;
  const auto seat = std::find_if(seats.begin(), seats.end(), [&](const RecordedSeat& s) {
    return s.key == name && s.serial == serial;
  });
  return seat != seats.end() ? &*seat : nullptr;
}

std::string MachineSeat(const PresentDevice& device) {
  return DeviceSeat(device.info);
}

// Finds out by trying to take the lock at once, without keeping it beyond this function. The
// answer holds for that moment only, so a job still has to take the lock itself.
DeviceHold HoldOf(HidBackend& backend, const PresentDevice& device) {
  if (device.info.path.empty()) return DeviceHold::kFree;
  const auto lock = backend.LockDevice(device.info, HidBackend::Access::kNow);
  if (lock) return DeviceHold::kFree;
  return lock.error().held ? DeviceHold::kHeldElsewhere : DeviceHold::kUnavailable;
}

// A job without a path has nothing to lock yet. EnterLoader takes the lock for it later, through
// the seat, once a device has been found.
bool StationJob::TakeMachineLock(Operator& op) {
  if (device_.info.path.empty()) return true;
  const auto taken = locks_.TakeDevice(device_.info);
  if (taken) return true;
  op.AppendLog(RefusalText(taken.error()));
  op.SetLamp(Lamp::Failure);
  return false;
}

// A job that was set up but did not run still holds its claim, which would keep the device from
// later jobs. After a run this is a second Release for the same job number.
StationJob::~StationJob() {
  seat_.roster.Release(seat_.job);
}

// Clears the earlier finding first, so a job can be given a new record. The seat is copied, and
// `recorded` need not outlive the call.
void StationJob::TakeRecord(const std::vector<RecordedSeat>& recorded) {
  recorded_.reset();
  if (name_.empty()) return;
  if (const RecordedSeat* seat = SeatOnRecord(recorded, name_, device_.info.serial)) {
    recorded_ = *seat;
  }
}

// Only a load or a verify can be answered from the record; an erase or a read goes to the device
// even when a record was found. The report is filled from the listing, since no discovery has
// taken place.
bool StationJob::EndOnRecord(StationTask task, Operator& op) {
  if (!recorded_ || (task != StationTask::kLoad && task != StationTask::kVerify)) return false;
  op.AppendLog(messages::RecordedAsHolding(recorded_->time));
  op.SetLamp(Lamp::Success);
  report_.ending = JobEnding::kRecorded;
  report_.found =
      FoundDevice{device_.info.path, device_.mode, device_.info.serial, device_.info.port};
  seat_.roster.Release(seat_.job);
  return true;
}

// The wrapper passes for the operator during the task, and what it gathered goes into the report
// once RunTask has returned, whichever way that ended.
void StationJob::Run(StationTask task, const LookupImage* image, Operator& told,
                     const Pause& pause) {
  EndingText op(told);
  RunTask(task, image, op, pause);
  report_.told = op.told();
}

void StationJob::RunTask(StationTask task, const LookupImage* image, Operator& op,
                         const Pause& pause) {
  report_.task = task;
  // A read that ends before it reads (busy, on record, another job's device) read nothing.
  if (task == StationTask::kRead) report_.read = std::make_shared<RegionReadOutcome>();
  bool done = false;
  if (!claimed_) {
    // Another job of the station has it: a device never has two.
    op.AppendLog(messages::kJobBusy);
    op.SetLamp(Lamp::Failure);
    return;
  }
  // Comes before the machine lock, so a device on record ends well even while another program
  // holds it.
  if (EndOnRecord(task, op)) return;
  if (!TakeMachineLock(op)) {
    seat_.roster.Release(seat_.job);
    report_.ending = JobEnding::kBusyElsewhere;
    report_.lock_unavailable = locks_.Unavailable();
    return;
  }
  switch (task) {
    case StationTask::kLoad:
      // Load and verify dereference `image`, so the caller must supply one for them; erase and
      // read do not use it.
      report_.load = LoadImageWorker(state, *image, op, pause);
      report_.update = state.skip_same;
      // A skipped load counts as done at this point and gets its own ending further down, after
      // EndingOf has let a stop or an unreached device come first.
      done = report_.load != DownloadResult::DownloadFailed;
      break;
    case StationTask::kVerify:
      report_.verify = VerifyImageWorker(state, *image, op, pause);
      done = report_.verify.Same();
      break;
    case StationTask::kErase:
      done = DeleteDataWorker(state, op, pause);
      break;
    case StationTask::kRead: {
      auto read = std::make_shared<RegionReadOutcome>(ReadRegionWorker(state, op, pause));
      done = read->result == ReadBackResult::kRead;
      report_.read = std::move(read);
      break;
    }
  }
  // Its comings and goings from now on are no job's: a device plugged in again is an arrival.
  seat_.roster.Release(seat_.job);
  report_.ending = EndingOf(state, task, done, report_.verify);
  if (report_.ending == JobEnding::kDone && report_.load == DownloadResult::DownloadSkipped) {
    report_.ending = JobEnding::kSkipped;
  }
  report_.changed = state.stop.device_changed;
  // Asked again here because a job that runs alone may meet a refused lock only inside
  // EnterLoader, long after TakeMachineLock passed.
  report_.lock_unavailable = report_.ending == JobEnding::kBusyElsewhere && locks_.Unavailable();
  // The lock is held until the task has returned and its state has been asked for.
  locks_.LetGo();
  const DeviceLink::Discovery& found = state.link.discovered();
  report_.left_path = found.identity.path;
  if (found.last_found != DiscoveryResult::NotFound && !found.DevicePath.empty()) {
    report_.found =
        FoundDevice{found.DevicePath, found.last_found, found.identity.serial, found.identity.port};
  }
}

// One name that cannot be used refuses the whole choice and empties `chosen`, so a run does not
// start on part of the devices asked for. `name` then holds the culprit. Asking for "1" twice
// gives kTwice with the name "1".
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
      // Compared by path, since two different names may mean the same device.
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

// With no name and nothing present, `chosen` stays empty without a refusal; SetUp then makes a job
// with no device, which tells the operator itself.
StationChoice ChooseOneDevice(DeviceRoster& roster, const std::string& name) {
  StationChoice choice;
  choice.alone = true;
  choice.present = roster.ListNow()->devices;
  const std::vector<PresentDevice>& present = choice.present;
  if (name.empty()) {
    if (present.size() > 1) {
      choice.refusal = StationChoice::Refusal::kSeveral;
    } else {
      choice.chosen = present;
    }
    return choice;
  }
  choice.name = name;
  const DeviceChoice named = ChooseDevice(present, name);
  if (named.kind == DeviceChoice::Kind::kNone) {
    choice.refusal = StationChoice::Refusal::kNoDevice;
  } else if (named.kind == DeviceChoice::Kind::kAmbiguous) {
    // Matters only for a device in its application, which must restart and be recognised
    // afterwards. One already in its loader is taken even among lookalikes.
    choice.refusal = StationChoice::Refusal::kAmbiguous;
  } else if (named.device->mode == DiscoveryResult::FoundApplication &&
             FollowKeyFor(present, *named.device) == FollowKey::kIndistinct) {
    choice.refusal = StationChoice::Refusal::kIndistinct;
  } else {
    choice.chosen.push_back(*named.device);
    choice.name.clear();
  }
  return choice;
}

namespace {

// A run whose jobs only tell their operators.
class OperatorsOnly : public StationObserver {
 public:
  // Keeps a reference to the caller's function, which must outlive this observer.
  explicit OperatorsOnly(const std::function<Operator&(std::size_t)>& operator_for)
      : operator_for_(operator_for) {}
  Operator& Started(std::size_t index, const StationJob&) override { return operator_for_(index); }
  void Ended(std::size_t, const JobReport&) override {}

 private:
  const std::function<Operator&(std::size_t)>& operator_for_;
};

}  // namespace

// The thread refers to `job`, `image` and `op` without owning them, so they must outlive it;
// `pause` and `ended` are moved in. `ended` runs on the job's own thread, after the report is
// complete.
std::jthread StartJob(StationJob& job, StationTask task, const LookupImage* image, Operator& op,
                      Pause pause, std::function<void()> ended) {
  // Each job runs by the clock of the devices it talks to.
  return std::jthread(
      [&job, task, image, &op, pause = std::move(pause),
       ended = std::move(ended)](ClockMember member) {
        member.Bind();
        job.Run(task, image, op, pause);
        ended();
      },
      ClockMember(job.state.link.backend().clock()));
}

// Started is called on the calling thread in index order, while earlier jobs may already be
// running. Ended comes from the job threads and can arrive in any order or at the same time, so an
// observer must allow for that. Leaving the function destroys the jthreads, which joins them: it
// returns when every job has ended.
void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, StationObserver& observer, const Pause& pause) {
  std::vector<std::jthread> threads;
  threads.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    StationJob& job = *jobs[i];
    threads.push_back(StartJob(job, task, image, observer.Started(i, job), pause,
                               [&observer, &job, i] { observer.Ended(i, job.report()); }));
  }
}

void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, const std::function<Operator&(std::size_t)>& operator_for,
                const Pause& pause) {
  OperatorsOnly observer(operator_for);
  RunStation(jobs, task, image, observer, pause);
}

// The roster reads from `settings_` because the parameter has been moved from by then; this relies
// on `settings_` being declared before `roster_`.
Station::Station(HidBackend& backend, StationSettings settings)
    : settings_(std::move(settings)),
      roster_(backend, settings_.vendor_id, settings_.listing_period, {}, settings_.settle) {}

// A refused choice sets up no jobs, so a run after it returns no reports. Jobs are added to those
// already there.
void Station::SetUp(const StationChoice& choice, const JobOptions& options) {
  if (choice.refusal != StationChoice::Refusal::kNone) return;
  std::vector<PresentDevice> devices = choice.chosen;
  if (choice.alone && devices.empty()) devices.emplace_back();  // none present: told by the job
  for (const PresentDevice& device : devices) {
    jobs_.push_back(std::make_unique<StationJob>(roster_, settings_, device, choice.present, stop_,
                                                 choice.alone));
    StationJob& job = *jobs_.back();
    job.state.Require13Digits = options.require_13_digits;
    job.state.skip_same = options.skip_same;
    job.TakeRecord(options.recorded);
  }
}

// The mutex covers only the tracked jobs. `jobs_` is read without it, so SetUp must not run at the
// same time.
bool Station::AnyChangedDevice() const {
  const auto changed = [](const auto& job) { return job->state.stop.device_changed.load(); };
  if (std::any_of(jobs_.begin(), jobs_.end(), changed)) return true;
  std::lock_guard lock(tracked_mutex_);
  return std::any_of(tracked_.begin(), tracked_.end(), changed);
}

// Stores a bare pointer: the job must be untracked before it is destroyed, or AnyChangedDevice
// would read through a dangling one.
void Station::Track(const StationJob& job) {
  std::lock_guard lock(tracked_mutex_);
  tracked_.push_back(&job);
}

void Station::Untrack(const StationJob& job) {
  std::lock_guard lock(tracked_mutex_);
  std::erase(tracked_, &job);
}

std::vector<JobReport> Station::Run(StationTask task, const LookupImage* image,
                                    const std::function<Operator&(std::size_t)>& operator_for,
                                    const Pause& pause) {
  OperatorsOnly observer(operator_for);
  return Run(task, image, observer, pause);
}

std::vector<JobReport> Station::Run(StationTask task, const LookupImage* image,
                                    StationObserver& observer, const Pause& pause) {
  Clock& clock = roster_.backend().clock();
  // An empty `pause` means waiting by the backend's clock, the same clock the job threads are
  // bound to.
  const Pause by_clock = [&clock](int ms) { clock.SleepFor(std::chrono::milliseconds(ms)); };
  RunStation(jobs_, task, image, observer, pause ? pause : by_clock);
  std::vector<JobReport> reports;
  reports.reserve(jobs_.size());
  // Read after RunStation has joined the threads, so no job is still writing. The reports keep the
  // order of `jobs_`, which matches the index given to the observer.
  for (const auto& job : jobs_) reports.push_back(job->report());
  return reports;
}

}  // namespace quorvane

#include "workflows/armed.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "workflows/device_watch.h"

namespace quorvane {
namespace {

using TimePoint = Clock::TimePoint;

// A job under way on its own thread.
struct Running {
  std::size_t index = 0;  // among the watch's jobs, in the order they started
  std::unique_ptr<StationJob> job;
  std::shared_ptr<const PreparedList> list;  // the list it began with
  int generation = 0;                        // the arming it began under
  std::atomic<bool> finished{false};
  std::jthread thread;
};

// A device a job has worked on, as it was left: it is not loaded again until it has left and
// come back as a new arrival.
struct Handled {
  std::string path;  // where the job left it (its loader, usually)
  std::string serial;
  std::string port;
  std::string started_at;  // the path it had when its job began
  bool succeeded = false;  // written, or left as it was holding the list
  std::optional<TimePoint> left_at;
  bool restarted = false;  // its job began on the application, which restarts into its loader
  TimePoint ended{};       // when its job ended
  int generation = 0;      // the arming its job began under
};

// An arrival not told yet, as a job may be waiting for it to come back from its restart.
struct Held {
  PresentDevice device;
  TimePoint at;       // when it appeared
  bool told = false;  // told as waiting
};

bool Allowed(const PresentDevice& device, const std::vector<std::string>& only) {
  if (only.empty()) return true;
  return std::any_of(only.begin(), only.end(), [&](const std::string& name) {
    return name == device.info.path ||
           (!name.empty() && (name == device.info.port || name == device.info.serial));
  });
}

bool Contains(const std::vector<PresentDevice>& devices, const std::string& path) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const PresentDevice& d) { return d.info.path == path; });
}

class Watch {
 public:
  Watch(Station& station, std::shared_ptr<const PreparedList> list, const ArmedOptions& options,
        ArmedObserver& observer, const Pause& pause)
      : station_(station),
        clock_(station.roster().backend().clock()),
        roster_(station.roster()),
        settings_(station.settings()),
        list_(std::move(list)),
        options_(options),
        stop_(station.stop()),
        observer_(observer),
        pause_(pause ? pause : by_clock_) {}

  ArmedEnd Run() {
    const TimePoint start = clock_.Now();
    std::optional<ArmedEnd> end;
    // The watch runs by its devices' clock while it looks; not while it waits for its jobs.
    std::optional<ClockMember> member(std::in_place, clock_);
    member->Bind();
    while (!end) {
      // Jobs that ended first: their devices are then handled, not any job's.
      Reap();
      Look();
      Rearm();
      if (stop_.Requested()) {
        end = ArmedEnd::kStopped;
      } else if (options_.count > 0 && written_ >= options_.count) {
        end = ArmedEnd::kCount;
      } else if (options_.timeout.count() > 0 && clock_.Now() - start >= options_.timeout) {
        end = ArmedEnd::kTimeout;
      } else {
        pause_(static_cast<int>(options_.poll.count()));
      }
    }
    member.reset();
    // The jobs under way end their own way (on a stop request, at their next frame boundary).
    for (auto& running : running_) running->thread.join();
    Reap();
    return *end;
  }

 private:
  // Compares the devices present with those seen before: tells what left and what came.
  void Look() {
    const DeviceChanges changes = CompareListings(seen_, roster_.Latest()->devices);
    const std::vector<PresentDevice>& present = changes.present;
    const auto now = clock_.Now();
    for (const PresentDevice& gone : changes.removed) {
      // A running job's own device leaves for its restart: not an unplug.
      if (roster_.Owner(gone)) continue;
      if (Handled* handled = HandledAt(gone.info.path)) handled->left_at = now;
      observer_.Removed(gone, ShortName(gone, seen_));
    }
    std::erase_if(waiting_, [&](const PresentDevice& d) { return !Lists(present, d); });
    std::erase_if(elsewhere_, [&](const PresentDevice& d) { return !Lists(present, d); });
    TakeFreed(present);
    // A device that appears where a job waits for its device to come back from its restart
    // may be that one: held until no job could be waiting for it.
    for (const PresentDevice& device : changes.added) held_.push_back({device, now, false});
    seen_ = present;
    std::erase_if(held_, [&](const Held& h) { return !Lists(present, h.device); });
    for (auto it = held_.begin(); it != held_.end();) {
      if (roster_.MayBeRestarting(it->device)) {
        TellHeld(*it, present);
        ++it;
        continue;
      }
      const Held held = *it;
      it = held_.erase(it);
      Arrive(held.device, present, held.at);
    }
  }

  // Those another program worked on, once it let go of them, as long as they stay; then those
  // that waited for a place, in the order they came, before any new arrival.
  void TakeFreed(const std::vector<PresentDevice>& present) {
    for (auto it = elsewhere_.begin(); it != elsewhere_.end();) {
      if (HoldOf(*it) != DeviceHold::kFree) {
        ++it;
        continue;
      }
      const PresentDevice device = *it;
      it = elsewhere_.erase(it);
      Take(device, present);
    }
    while (!waiting_.empty() && PlaceFree() && !stop_.Requested()) {
      const PresentDevice device = waiting_.front();
      waiting_.erase(waiting_.begin());
      Start(device, present);
    }
  }

  // An application held while a device restarts is told once: it waits. A loader held then is
  // most likely the restarting device's own, and told only if no job takes it; so is an
  // application where a restarting device was, which its job tells as back unrestarted.
  void TellHeld(Held& held, const std::vector<PresentDevice>& present) {
    if (held.told || held.device.mode == DiscoveryResult::FoundLoader || !list_ ||
        stop_.Requested() || roster_.Claimed(held.device) || roster_.RestartingFrom(held.device)) {
      return;
    }
    held.told = true;
    observer_.Added(held.device, ShortName(held.device, present), Arrival::kWaitingForRestart);
  }

  // Takes a new list where one is given: every device present that no job works on is taken
  // as an arrival; those under way are taken again when their jobs end (see Reap).
  void Rearm() {
    if (!options_.next_list) return;
    std::shared_ptr<const PreparedList> next = options_.next_list();
    if (!next) return;
    list_ = std::move(next);
    told_list_changed_ = false;
    ++generation_;
    waiting_.clear();
    const std::vector<PresentDevice> present = seen_;
    rearming_ = true;
    for (const PresentDevice& device : present) {
      // A loader a job left behind waits there for the operator: it takes the new list too.
      if (roster_.Owner(device) || IsHeld(device)) continue;
      Take(device, present);
    }
    rearming_ = false;
  }

  // Whether another program works on the device: a seat one of this watch's own jobs holds (a
  // device restarting at its port) is not another program's.
  DeviceHold HoldOf(const PresentDevice& device) const {
    const std::string seat = MachineSeat(device);
    const bool ours = std::any_of(running_.begin(), running_.end(), [&](const auto& running) {
      return MachineSeat(running->job->device()) == seat;
    });
    return ours ? DeviceHold::kFree : quorvane::HoldOf(roster_.backend(), device);
  }

  bool IsHeld(const PresentDevice& device) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const auto& h) { return h.device.info.path == device.info.path; });
  }

  // Whether a job may start: with --count, the jobs under way and those that wrote take the
  // places.
  bool PlaceFree() const {
    return options_.count == 0 || written_ + running_.size() < options_.count;
  }

  void Arrive(const PresentDevice& device, const std::vector<PresentDevice>& present,
              TimePoint now) {
    const std::string name = ShortName(device, present);
    if (device.mode == DiscoveryResult::FoundLoader) {
      // A loader that no job took or left behind is a device plugged in in its loading mode:
      // it needs the list too.
      if (!LeftByJob(device, now) && !roster_.Claimed(device)) Take(device, present);
      return;
    }
    NoteSerial(device);
    for (Handled& handled : handled_) {
      if (CameBack(handled, device, now)) {
        handled.path = device.info.path;
        handled.left_at.reset();
        observer_.Added(device, name, Arrival::kCameBack);
        return;
      }
    }
    // Anything else is loaded, skip-if-same: a device that came back but cannot be told for sure
    // is read, restarted into its loader once more and left there as holding the list.
    Take(device, present);
  }

  // Whether `device` is the one a job of this run loaded, back from its loading mode: only after
  // a job that succeeded, within the settling time, with its serial, and at its USB port where
  // one is told; where none is, at the path its job began on, and only while no other device of
  // the run tells its serial.
  bool CameBack(const Handled& handled, const PresentDevice& device, TimePoint now) const {
    if (!handled.succeeded || !handled.left_at || now - *handled.left_at > options_.settle ||
        device.info.serial != handled.serial || handled.generation != generation_) {
      return false;
    }
    if (!handled.port.empty()) return device.info.port == handled.port;
    const auto paths = serials_.find(handled.serial);
    return device.info.path == handled.started_at && paths != serials_.end() &&
           paths->second.size() == 1;
  }

  // Which application paths have told a serial in this run.
  void NoteSerial(const PresentDevice& device) {
    if (device.mode != DiscoveryResult::FoundLoader) {
      serials_[device.info.serial].insert(device.info.path);
    }
  }

  // An arrival to be loaded: unless `only` leaves it out, now or once a place is free.
  void Take(const PresentDevice& device, const std::vector<PresentDevice>& present) {
    const std::string name = ShortName(device, present);
    if (!list_) return;             // not armed yet: taken when a list comes
    if (stop_.Requested()) return;  // stopping: no job starts any more
    if (!Allowed(device, options_.only)) {
      observer_.Added(device, name, Arrival::kNotAllowed);
      return;
    }
    // A lock that cannot be taken at all is left to the job, which tells why and ends busy;
    // the device then waits as one another program holds.
    if (HoldOf(device) == DeviceHold::kHeldElsewhere) {
      if (std::none_of(elsewhere_.begin(), elsewhere_.end(),
                       [&](const PresentDevice& d) { return d.info.path == device.info.path; })) {
        observer_.Added(device, name, Arrival::kBusyElsewhere);
        elsewhere_.push_back(device);
      }
      return;
    }
    if (!PlaceFree() || !waiting_.empty()) {
      observer_.Added(device, name, Arrival::kWaiting);
      waiting_.push_back(device);
      return;
    }
    Start(device, present);
  }

  void Start(const PresentDevice& device, const std::vector<PresentDevice>& present) {
    observer_.Added(device, ShortName(device, present),
                    rearming_ ? Arrival::kRearmed : Arrival::kLoading);
    // What an earlier job left there is this job's now.
    std::erase_if(handled_, [&](const Handled& h) { return h.path == device.info.path; });
    auto running = std::make_unique<Running>();
    running->job = std::make_unique<StationJob>(roster_, settings_, device, present, stop_);
    running->job->state.skip_same = true;
    running->list = list_;
    running->job->GiveList(list_);
    running->generation = generation_;
    running->index = started_++;
    if (!told_list_changed_ && !list_->path.empty() && ListFileChanged(*list_)) {
      told_list_changed_ = true;
      observer_.ListChanged(*list_);
    }
    // The N-th device plugged in at one seat in this run is "seat#N" in the records.
    const std::string& name = running->job->name();
    const std::size_t arrivals = rearming_ ? arrivals_[name] : ++arrivals_[name];
    if (arrivals > 1) running->job->SetRecordKey(name + "#" + std::to_string(arrivals));
    Operator& op = observer_.Started(running->index, *running->job);
    station_.Track(*running->job);
    running->thread = StartJob(*running->job, StationTask::kLoad, running->list->image.get(), op,
                               pause_, [flag = &running->finished] { flag->store(true); });
    running_.push_back(std::move(running));
  }

  // Tells the jobs that have ended, and keeps their devices as handled.
  void Reap() {
    std::vector<std::string> again;  // devices to take for a list that came meanwhile
    for (auto it = running_.begin(); it != running_.end();) {
      Running& running = **it;
      if (!running.finished.load()) {
        ++it;
        continue;
      }
      if (running.thread.joinable()) running.thread.join();
      const StationJob& job = *running.job;
      station_.Untrack(job);
      const JobReport& report = job.report();
      if (report.ending == JobEnding::kBusyElsewhere) {
        // Another program took it between the look and the job: it waits for that one.
        elsewhere_.push_back(job.device());
        observer_.Ended(running.index, report);
        it = running_.erase(it);
        continue;
      }
      if (report.ending == JobEnding::kDone) ++written_;
      const bool succeeded = report.Done();  // written, or skipped as holding the list
      handled_.push_back({report.left_path, job.device().info.serial, job.device().info.port,
                          job.device().info.path, succeeded, std::nullopt,
                          job.device().mode == DiscoveryResult::FoundApplication, clock_.Now(),
                          running.generation});
      // Where it was left is no longer there: it left meanwhile.
      if (!Contains(seen_, report.left_path)) handled_.back().left_at = clock_.Now();
      observer_.Ended(running.index, report);
      if (running.generation != generation_) again.push_back(report.left_path);
      it = running_.erase(it);
    }
    // A job began before the station was re-armed: its device, where it stays in view, is taken
    // for the new list now. One that left comes back as an arrival, as CameBack holds only
    // within one arming.
    for (const std::string& path : again) {
      for (const PresentDevice& device : seen_) {
        if (device.info.path == path && !roster_.Owner(device)) {
          Take(device, seen_);
        }
      }
    }
  }

  // Whether a loader that appeared at `at` is one a job restarted its device into and left
  // there: it appeared where that job left its device, before the job ended. A loader plugged in
  // again where a job failed is a new arrival.
  bool LeftByJob(const PresentDevice& loader, TimePoint at) {
    const Handled* handled = HandledAt(loader.info.path);
    return handled != nullptr && handled->restarted && at <= handled->ended;
  }

  Handled* HandledAt(const std::string& path) {
    const auto it = std::find_if(handled_.begin(), handled_.end(),
                                 [&](const Handled& h) { return h.path == path; });
    return it == handled_.end() ? nullptr : &*it;
  }

  Station& station_;
  Clock& clock_;
  const Pause by_clock_ = [this](int ms) { clock_.SleepFor(std::chrono::milliseconds(ms)); };
  DeviceRoster& roster_;
  const StationSettings& settings_;
  std::shared_ptr<const PreparedList> list_;  // none: not armed yet
  bool told_list_changed_ = false;            // the list's file was seen changed
  int generation_ = 0;                        // one more for every new list
  bool rearming_ = false;                     // the devices present are taken for a new list
  const ArmedOptions& options_;
  const StopRequest& stop_;
  ArmedObserver& observer_;
  const Pause& pause_;
  std::vector<PresentDevice> seen_;
  std::vector<std::unique_ptr<Running>> running_;
  std::vector<Handled> handled_;
  std::vector<PresentDevice> waiting_;    // arrivals waiting for a place, in the order they came
  std::vector<PresentDevice> elsewhere_;  // arrivals another program works on
  std::vector<Held> held_;                // arrivals not told yet (see Look)
  std::map<std::string, std::set<std::string>> serials_;  // serial: the paths that told it
  std::size_t written_ = 0;
  std::size_t started_ = 0;                      // jobs started
  std::map<std::string, std::size_t> arrivals_;  // devices plugged in per seat, by its name
};

}  // namespace

ArmedEnd RunArmed(Station& station, std::shared_ptr<const PreparedList> list,
                  const ArmedOptions& options, ArmedObserver& observer, const Pause& pause) {
  return Watch(station, std::move(list), options, observer, pause).Run();
}

}  // namespace quorvane

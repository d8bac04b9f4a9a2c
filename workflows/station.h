// The station: jobs on several devices at once, each on its own device, sharing one listing and
// one stop request, each one's end told as it happens.
//
//   Station station(backend, settings);
//   station.SetUp(ChooseStationDevices(station.roster(), {}, /*all=*/true), {});
//   std::vector<JobReport> reports = station.Run(StationTask::kLoad, &image, observer);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/operator.h"
#include "base/stop_request.h"
#include "convert/lookup_image.h"
#include "device/device_link.h"
#include "workflows/app_state.h"
#include "workflows/device_locks.h"
#include "workflows/device_roster.h"
#include "workflows/download.h"
#include "workflows/job_report.h"
#include "workflows/list_trust.h"
#include "workflows/read_back.h"

namespace quorvane {

// What every job of a station takes from the station: how to reach the devices.
struct StationSettings {
  std::uint16_t vendor_id = DeviceVendorId;
  TransferLimits limits;
  QueryBytes query_pattern = QueryPattern();
  // How often the station lists the devices, and how long a lone new loader must stay the only
  // one where no port is told (see DeviceRoster); tests shorten them.
  std::chrono::milliseconds listing_period = DeviceRoster::kPeriod;
  std::chrono::milliseconds settle = DeviceRoster::kSettle;
  // The keys a list must be signed by before the window takes it (the engine is handed lists
  // already taken).
  ListTrust trust;
};

// What each job of a run is told besides its task.
// A device the station's own record says holds a list: its seat's key (the job's short name:
// port, else serial, else path), the serial it told then, when that line was written and the
// list.
struct RecordedSeat {
  std::string key;
  std::string serial;
  std::string time;
  std::string list_sha256;
};

// The seats the station's own record says hold the list `list_sha256`: the record in the
// state folder `state_dir` names (records::StateFolder), under the station's name `station`
// names (records::StationName). None where the record cannot tell.
std::vector<RecordedSeat> RecordedSeats(const std::string& state_dir, const std::string& station,
                                        const std::string& list_sha256);
// The same for every seat the record says holds some list, whichever it is.
std::vector<RecordedSeat> RecordedSeats(const std::string& state_dir, const std::string& station);

// The seat of `seats` a device at the seat `name` that tells `serial` is taken for: the same
// seat and the same serial. None for a device that tells no serial.
const RecordedSeat* SeatOnRecord(const std::vector<RecordedSeat>& seats, const std::string& name,
                                 const std::string& serial);

struct JobOptions {
  bool require_13_digits = true;
  bool skip_same = false;  // a load reads the device's list first and writes nothing if it is
  // Load and verify: a device at one of these seats that tells the same serial is left alone,
  // nothing sent, and ends kRecorded. A device without a serial is never taken on record.
  std::vector<RecordedSeat> recorded;
};

// One device's job in a station: its own state over the station's HID services, bound to the
// device as it was found when the job was set up (the job owns that entry in the roster), and
// how the job ended.
class StationJob {
 public:
  // `present`: every barcode device present then, among which the job's device is named.
  // `alone`: the job of a station of one, which finds its device afresh when it begins and
  // follows it across its restart by the station's listings, telling so in the words of a job
  // on one device; `device` may then be empty (no path) where none was present, and the job
  // tells that in its own words.
  StationJob(DeviceRoster& roster, const StationSettings& settings, const PresentDevice& device,
             const std::vector<PresentDevice>& present, const StopRequest& station_stop,
             bool alone = false);
  ~StationJob();
  StationJob(const StationJob&) = delete;
  StationJob& operator=(const StationJob&) = delete;

  const PresentDevice& device() const { return device_; }
  const std::string& name() const { return name_; }
  // The device's key in the records (JobReport::record_key); its name unless set.
  void SetRecordKey(std::string key) { report_.record_key = std::move(key); }
  // The list the job is given (JobReport::list).
  void GiveList(std::shared_ptr<const PreparedList> list) { report_.list = std::move(list); }

  AppState state;

  // Runs the task on the device; `image` for kLoad and kVerify.
  void Run(StationTask task, const LookupImage* image, Operator& op, const Pause& pause);
  // How it ended, once Run has returned.
  const JobReport& report() const { return report_; }

  // Leaves the device alone where one of `recorded` is its seat and serial (see JobOptions).
  void TakeRecord(const std::vector<RecordedSeat>& recorded);

 private:
  void RunTask(StationTask task, const LookupImage* image, Operator& op, const Pause& pause);
  // Ends the job at once where the station's record says its device holds the list.
  bool EndOnRecord(StationTask task, Operator& op);

  // Takes the machine-wide lock of the device; false where another program holds it or it
  // cannot be taken at all (told on `op`): the job then sends nothing.
  bool TakeMachineLock(Operator& op);

  PresentDevice device_;
  std::string name_;
  StationSeat seat_;
  bool claimed_ = false;
  std::optional<RecordedSeat> recorded_;
  // Keep other programs off the device, and off the loader it restarts into, from before the
  // first command to the last frame.
  DeviceLocks locks_;
  JobReport report_;
};

// The devices a station's jobs start on: the present devices `names` name (see ChooseDevice),
// or every one with `all`. Refused (no jobs, `refusal` says why) when a name fits none or
// several, when two names fit one device, or when none is present for `all`.
struct StationChoice {
  enum class Refusal : std::uint8_t {
    kNone,
    kNoDevice,    // a name fits none, or none is present for `all`
    kAmbiguous,   // a name fits several
    kTwice,       // two names fit one device
    kSeveral,     // a station of one: several are present and none is named
    kIndistinct,  // a station of one: its device could not be told apart once restarted
  };
  Refusal refusal = Refusal::kNone;
  std::string name;  // the name that was refused
  std::vector<PresentDevice> present;
  std::vector<PresentDevice> chosen;
  bool alone = false;  // a station of one (see ChooseOneDevice)
};
// A device's seat across the machine (DeviceSeat): its USB port where told, else its path.
std::string MachineSeat(const PresentDevice& device);
// Whether the device may be worked now: its lock (HidBackend::LockDevice) is free, another
// program holds it, or it cannot be taken at all.
enum class DeviceHold : std::uint8_t { kFree, kHeldElsewhere, kUnavailable };
DeviceHold HoldOf(HidBackend& backend, const PresentDevice& device);

StationChoice ChooseStationDevices(DeviceRoster& roster, const std::vector<std::string>& names,
                                   bool all);
// A station of one: the device `name` names, or with no name the only device present. With
// none present the one job is still set up, without a device, and tells so in its own words.
// Refused where several are present and none is named, where the name fits none or several,
// and where the device must restart into its loader and nothing would tell it apart from the
// others afterwards: nothing is sent to any device then.
StationChoice ChooseOneDevice(DeviceRoster& roster, const std::string& name);

// What a station tells as its jobs go: the one way out of the engine for the front ends (the
// command line's printer and record, the station window, the armed station's). Started comes
// before the job sends anything; for a run of jobs, Ended comes from the job's own thread the
// moment it has ended, while the other jobs may still work. `index` numbers the jobs of a run
// or of an armed station from 0, in the order they were set up or started.
class StationObserver {
 public:
  virtual ~StationObserver() = default;
  // The operator job `index` (in the order set up) tells its texts, lamp and percentage.
  virtual Operator& Started(std::size_t index, const StationJob& job) = 0;
  virtual void Ended(std::size_t index, const JobReport& report) = 0;
};

// The one way a job's thread starts: runs `task` on `job` (with `image` for a load or verify)
// by the devices' clock, telling `op`, and calls `ended` on that thread once the job has ended.
std::jthread StartJob(StationJob& job, StationTask task, const LookupImage* image, Operator& op,
                      Pause pause, std::function<void()> ended);

// Runs every job at once, each on its own thread, and returns when all have ended, telling
// `observer` of each as it starts and ends.
void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, StationObserver& observer,
                const Pause& pause = SleepPause);
// The same, where job i only tells the operator `operator_for(i)`.
void RunStation(std::vector<std::unique_ptr<StationJob>>& jobs, StationTask task,
                const LookupImage* image, const std::function<Operator&(std::size_t)>& operator_for,
                const Pause& pause = SleepPause);

// A run of jobs started together, one per device chosen: the roster they share, the stop
// request that reaches them all, the jobs, and once they have run, their reports. What the
// command line's load, verify, erase and read and the station window's runs go through.
class Station {
 public:
  Station(HidBackend& backend, StationSettings settings);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  DeviceRoster& roster() { return roster_; }
  const StationSettings& settings() const { return settings_; }
  // Reaches every job at once (Ctrl+C, the window's Stop).
  StopRequest& stop() { return stop_; }

  // One job per device `choice` chose (one without a device for a station of one that found
  // none present), told `options`. Nothing is set up for a refused choice.
  void SetUp(const StationChoice& choice, const JobOptions& options);
  const std::vector<std::unique_ptr<StationJob>>& jobs() const { return jobs_; }
  // Whether a job has begun to erase or write its device: stopped now, it holds no list. The
  // jobs set up here and those an armed policy runs over the station (Track) alike.
  bool AnyChangedDevice() const;
  // A job the armed policy runs over the station, from its start to its end.
  void Track(const StationJob& job);
  void Untrack(const StationJob& job);

  // Runs every job at once (see RunStation) and returns their reports, in the order set up;
  // `observer` is told of each job's end as it happens. `pause`: how a job waits between its
  // polls; by default the devices' clock's time.
  std::vector<JobReport> Run(StationTask task, const LookupImage* image, StationObserver& observer,
                             const Pause& pause = {});
  std::vector<JobReport> Run(StationTask task, const LookupImage* image,
                             const std::function<Operator&(std::size_t)>& operator_for,
                             const Pause& pause = {});

 private:
  StationSettings settings_;
  DeviceRoster roster_;
  StopRequest stop_;
  std::vector<std::unique_ptr<StationJob>> jobs_;
  mutable std::mutex tracked_mutex_;
  std::vector<const StationJob*> tracked_;
};

}  // namespace quorvane

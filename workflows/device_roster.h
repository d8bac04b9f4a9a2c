// The devices a station sees and which of its jobs owns which. Every job and the watch for
// arrivals look at one listing, taken at most once a period; a claim table makes sure no device
// ever has two jobs; and a restarted device is known again by what the listings show, not by
// names that cheap devices share or a loader may not tell.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "device/device_link.h"

namespace quorvane {

using JobNumber = std::uint64_t;

// One listing of the barcode devices present.
struct DeviceSnapshot {
  std::uint64_t number = 0;  // one more for each listing
  std::vector<PresentDevice> devices;
};

class DeviceRoster {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kPeriod{100};
  // Where no port is told, how long the one new loader must stay the only one before a job
  // takes it for its device: a loader plugged in by hand meanwhile, or its own coming after
  // one plugged in by hand, then shows two, and the job sends nothing.
  static constexpr std::chrono::milliseconds kSettle{1000};

  DeviceRoster(HidBackend& backend, std::uint16_t vendor_id,
               std::chrono::milliseconds period = kPeriod, Clock now = {},
               std::chrono::milliseconds settle = kSettle);
  DeviceRoster(const DeviceRoster&) = delete;
  DeviceRoster& operator=(const DeviceRoster&) = delete;

  HidBackend& backend() const { return backend_; }
  std::chrono::steady_clock::time_point Now() const { return now_(); }
  std::chrono::milliseconds settle() const { return settle_; }

  // The latest listing; the devices are listed again first when it is a period old.
  std::shared_ptr<const DeviceSnapshot> Latest();
  // Lists the devices now, for a station that starts or an operator who asks.
  std::shared_ptr<const DeviceSnapshot> ListNow();

  // A number for a new job.
  JobNumber NewJob();
  // Makes `device` the job's; false when another job owns that entry (SameEntry).
  [[nodiscard]] bool Claim(JobNumber job, const PresentDevice& device);
  // The job owns no device any more.
  void Release(JobNumber job);
  // The job that owns `device`, if any.
  std::optional<JobNumber> Owner(const PresentDevice& device) const;
  // Whether a job of the station owns or owned `device`: its comings and goings are that job's.
  bool Claimed(const PresentDevice& device) const;

  // Restarts into the loader. A job restarts its device from its first text command until it
  // took its loader or ended. A device the system tells no USB port for is known again only by
  // what changed meanwhile, so it restarts alone: while it does, no other device is sent its
  // text commands. Devices with ports restart side by side.
  enum class Restart : std::uint8_t { kAlone, kSideBySide };
  // Whether the job may start its restart now; once it may, it counts as restarting.
  [[nodiscard]] bool TryStartRestart(JobNumber job, Restart how);
  void EndRestart(JobNumber job);
  bool OthersRestarting(JobNumber job) const;
  bool AnyRestarting() const;
  // Whether a job may be waiting for `device` to come back from its restart: a job restarts a
  // device on its USB port, or one is restarting and `device` tells no port.
  bool MayBeRestarting(const PresentDevice& device) const;
  // Whether a job restarts a device from the place `device` is at (its path, with its serial):
  // `device` is most likely that one, plugged in again before it restarted.
  bool RestartingFrom(const PresentDevice& device) const;

 private:
  std::shared_ptr<const DeviceSnapshot> ListLocked(std::chrono::steady_clock::time_point now);

  HidBackend& backend_;
  std::uint16_t vendor_id_;
  std::chrono::milliseconds period_;
  Clock now_;
  std::chrono::milliseconds settle_;
  mutable std::mutex mutex_;
  std::shared_ptr<const DeviceSnapshot> latest_;
  std::chrono::steady_clock::time_point listed_at_;
  JobNumber last_job_ = 0;
  std::multimap<JobNumber, PresentDevice> claims_;
  std::vector<PresentDevice> released_;  // entries owned by jobs that have ended
  std::map<JobNumber, Restart> restarting_;
  std::optional<JobNumber> alone_waiting_;  // a lone restart waits: no new one starts meanwhile
};

class DeviceLocks;  // workflows/device_locks.h

// A job's place in a station: the roster it shares with the other jobs and its number there.
struct StationSeat {
  DeviceRoster& roster;
  JobNumber job;
  PresentDevice device;  // the entry the job was started on
  // The job of a station of one: it finds its device afresh when it begins (see EnterLoader),
  // and the seat then holds the entry it found.
  bool alone = false;
  // The job's locks, which take the loader's too once it is seen; none where nothing else can
  // reach the devices.
  DeviceLocks* locks = nullptr;
};

// What the listings tell of a device sent its text commands, restarting into its loader.
struct RestartFinding {
  enum class Kind : std::uint8_t {
    kWaiting,  // not yet: keep looking
    kTaken,    // `loader` is it
    kUnsure,   // another device came or left meanwhile: nothing tells which loader is it
    // Where no port is told, an application appeared where the device was: it came back
    // without restarting (plugged in again), and a loader that comes now is not it.
    kBackUnrestarted,
  };
  Kind kind = Kind::kWaiting;
  PresentDevice loader;
};

// `baseline`: the listing the device's second text command was sent by, which holds `device`,
// the job's application entry; `now`: a later listing; `claimed`: whether another job of the
// station owns or owned an entry. The device has left once `now` holds no equal entry. A loader
// is new when `baseline` does not hold it and no other job claimed it. After the device left, a
// new loader on its USB port is it; where no port is told, the one new loader is it while no
// other unclaimed device of `baseline` has left and no other job restarts a device. Two new
// loaders, or another departure, leave it unsure.
RestartFinding FindRestarted(const std::vector<PresentDevice>& baseline,
                             const std::vector<PresentDevice>& now, const PresentDevice& device,
                             const std::function<bool(const PresentDevice&)>& claimed,
                             bool others_restarting);

// FindRestarted over the listings of one wait for the loader. A Windows listing may keep the
// application entry of a device that has begun its restart, or show it once more after a
// listing that missed it: where no port is told, that is a new entry where the device was,
// which FindRestarted alone takes for the device plugged in again. Here such an application,
// alone, counts as back unrestarted only once it stayed listed for `settle` (a hand that pulls
// a device out and plugs it in again leaves it there); while it is listed, no loader is taken,
// and a new loader listed beside it is told at once, as FindRestarted tells it.
//
// What it cannot see: a device plugged in again and pulled out once more within `settle`,
// then a loader plugged in by hand, which is taken as the restarted device's loader.
class RestartSearch {
 public:
  RestartSearch(std::vector<PresentDevice> baseline, PresentDevice device,
                std::chrono::milliseconds settle)
      : baseline_(std::move(baseline)), device_(std::move(device)), settle_(settle) {}

  // What `now`, listed at `at`, tells (the arguments as FindRestarted takes them).
  RestartFinding Look(const std::vector<PresentDevice>& now,
                      const std::function<bool(const PresentDevice&)>& claimed,
                      bool others_restarting, std::chrono::steady_clock::time_point at);

 private:
  std::vector<PresentDevice> baseline_;
  PresentDevice device_;
  std::chrono::milliseconds settle_;
  // Since when an application has been listed where the device was, alone.
  std::optional<std::chrono::steady_clock::time_point> back_since_;
};

}  // namespace quorvane

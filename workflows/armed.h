// The armed station: a list, and a skip-if-same load of every barcode device plugged in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workflows/station.h"

namespace quorvane {

// Armed with a list, a station loads each barcode device as it is plugged in.
struct ArmedOptions {
  std::vector<std::string> only;  // paths, USB ports or serial numbers; empty: every device
  // Ends once this many devices were written; 0: no limit. A job takes one of these places when
  // it starts and gives it back when it skips or fails; while every place is taken, an arrival
  // waits, and is not touched if the run ends.
  std::size_t count = 0;
  std::chrono::milliseconds timeout{0};  // ends after this long; 0: no limit
  std::chrono::milliseconds poll{500};   // how often the present devices are listed
  // A loaded device that leaves its loader and comes back this soon, on the same USB port (where
  // told) with the same serial number, is the one loaded leaving its loading mode: not loaded
  // again. Any other arrival is a device plugged in.
  std::chrono::milliseconds settle{5000};
  // Asked at every look for a new list (none: keep the one armed). A new list re-arms the
  // station: jobs under way finish with the list they began with; every device present is
  // loaded again, skip-if-same, so only those that do not hold the new list are written, and a
  // device whose job was under way is loaded again once that job ends.
  std::function<std::shared_ptr<const PreparedList>()> next_list;
};

// What a watching station made of a device that appeared.
enum class Arrival : std::uint8_t {
  kLoading,     // a job starts on it
  kNotAllowed,  // not among the devices `only` names: left alone
  kCameBack,    // the device just loaded, out of its loading mode: left alone
  kWaiting,     // every place --count allows is taken: it waits for one (kLoading then)
  // Where no port is told, plugged in while a device restarts into its loader: it may be that
  // one back, so it waits until no job could be waiting for it (kLoading then).
  kWaitingForRestart,
  kRearmed,        // present when a new list came: a job starts on it for that list
  kBusyElsewhere,  // another program works on it: it waits until that one lets go
};

// What a watching station tells: its jobs as a station's (StationObserver, every job of the
// watch numbered in the order it started), and the devices that came, with what was done about
// them, and left. Every call comes from the watch's own thread, Ended once the watch has seen
// the job end (at its next look); the operator Started returns is told from the job's thread.
class ArmedObserver : public StationObserver {
 public:
  virtual void Added(const PresentDevice& device, const std::string& name, Arrival arrival) = 0;
  virtual void Removed(const PresentDevice& device, const std::string& name) = 0;
  // The file of the list armed no longer holds the bytes it was read from: told once per list,
  // before the next job starts; every device still gets the list as it was read.
  virtual void ListChanged(const PreparedList& list) = 0;
};

enum class ArmedEnd : std::uint8_t { kCount, kTimeout, kStopped };

// Watches for barcode devices and runs a skip-if-same load of `list` on each new arrival (the
// devices present when it starts count as arrivals), side by side, as jobs of `station`: one
// listing and one claim table (its roster) for the watch and every job, one stop request (its
// stop(), which ends the watch and reaches its jobs). A device is loaded again only once it was
// unplugged and plugged in again. A device that appears where a job may be waiting for its
// device to come back from its restart is held until no job could be; a loader counts as an
// arrival unless a job of this run took it or left its device there. Ends after
// `options.count` devices were written, after the time-out (the jobs running then end their own
// way), or on the station's stop request; no job starts once that is asked for. It polls and
// its jobs pause by the devices' clock unless `pause` is given. With no `list`, arrivals wait
// until `options.next_list` gives one. Each job's report names the list it was given.
//
//   Station station(backend, settings);
//   InterruptListener interrupts(station.stop());
//   const ArmedEnd end = RunArmed(station, list, options, observer);
ArmedEnd RunArmed(Station& station, std::shared_ptr<const PreparedList> list,
                  const ArmedOptions& options, ArmedObserver& observer, const Pause& pause = {});

}  // namespace quorvane

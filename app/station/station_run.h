// What the station window keeps while jobs run: a run of jobs on the devices chosen, or the
// armed station.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/station/job_events.h"
#include "app/station/station_window.h"
#include "workflows/armed.h"
#include "workflows/station.h"

namespace quorvane {

// Jobs started together, one per device, each on its own thread.
struct StationWindow::Run {
  Run(const ToWindow& to, std::string list_sha256) : observer(to, std::move(list_sha256)) {}
  StationTask task = StationTask::kLoad;
  std::shared_ptr<const LookupImage> image;  // as read once for the run
  // The jobs, with the listing and the stop request they share.
  std::unique_ptr<Station> station;
  RunToWindow observer;  // each job's operator; each job's end as it happens
  QString save_to;       // kRead: the file the data goes into
  std::jthread thread;
};

// The armed station: its image, and the thread that watches for devices.
struct StationWindow::Armed {
  Armed(HidBackend& backend, const StationSettings& settings, const ToWindow& to,
        PreparedList prepared)
      : list(std::move(prepared)), station(backend, settings), observer(to, list) {}
  const PreparedList list;  // as read once when armed
  ArmedOptions options;
  Station station;  // its listing and claims; its stop request ends the armed mode
  ArmedToWindow observer;
  std::jthread thread;
};

}  // namespace quorvane

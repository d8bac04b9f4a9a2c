#include "records/recorded.h"

#include "records/gather.h"
#include "records/station_log.h"

namespace quorvane::records {

std::vector<DeviceCount> RecordedHolding(const std::string& state_folder,
                                         const std::string& station,
                                         const std::string& list_sha256) {
  if (list_sha256.empty()) return {};
  const auto gathered = Gather({RecordFile(state_folder)});
  if (!gathered || !gathered->unread.empty()) return {};
  for (const GatheredFile& file : gathered->files) {
    if (file.damaged > 0 || file.foreign > 0 || file.station != station) return {};
  }
  const FleetReport report = MakeFleetReport(gathered.value(), list_sha256, {});
  std::vector<DeviceCount> holding;
  for (const StationCount& count : report.stations) {
    // A number missing may be a job whose line was lost: what it did is not known.
    if (count.station != station || !count.gaps.empty() || !count.duplicates.empty()) return {};
    for (const DeviceCount& device : count.devices) {
      if (device.holds && !device.serial.empty()) holding.push_back(device);
    }
  }
  return holding;
}

}  // namespace quorvane::records

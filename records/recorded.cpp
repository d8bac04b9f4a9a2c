#include "records/recorded.h"

#include <optional>
#include <set>

#include "records/gather.h"
#include "records/station_log.h"

namespace quorvane::records {
namespace {

// The station's own record, where it is whole: no damaged line, no line of another station,
// no sequence number missing (a job whose line was lost: what it did is not known) or twice.
std::optional<Gathered> WholeRecord(const std::string& state_folder, const std::string& station) {
  auto gathered = Gather({RecordFile(state_folder)});
  if (!gathered || !gathered->unread.empty()) return std::nullopt;
  for (const GatheredFile& file : gathered->files) {
    if (file.damaged > 0 || file.foreign > 0 || file.station != station) return std::nullopt;
  }
  const FleetReport report = MakeFleetReport(gathered.value(), {}, {station});
  for (const StationCount& count : report.stations) {
    if (count.station != station || !count.gaps.empty() || !count.duplicates.empty()) {
      return std::nullopt;
    }
  }
  return std::move(gathered).value();
}

std::vector<DeviceCount> Holding(const Gathered& record, const std::string& list_sha256) {
  std::vector<DeviceCount> holding;
  for (const StationCount& count : MakeFleetReport(record, list_sha256, {}).stations) {
    for (const DeviceCount& device : count.devices) {
      if (device.holds && !device.serial.empty()) holding.push_back(device);
    }
  }
  return holding;
}

}  // namespace

std::vector<DeviceCount> RecordedHolding(const std::string& state_folder,
                                         const std::string& station,
                                         const std::string& list_sha256) {
  if (list_sha256.empty()) return {};
  const auto record = WholeRecord(state_folder, station);
  return record ? Holding(*record, list_sha256) : std::vector<DeviceCount>{};
}

std::vector<HeldList> RecordedLists(const std::string& state_folder, const std::string& station) {
  const auto record = WholeRecord(state_folder, station);
  if (!record) return {};
  std::set<std::string> lists;
  for (const GatheredLine& line : record->lines) {
    if (!line.line.list_sha256.empty()) lists.insert(line.line.list_sha256);
  }
  // A device holds one list at most: a later line of another list ends the earlier one's hold.
  std::vector<HeldList> held;
  for (const std::string& list : lists) {
    for (DeviceCount& device : Holding(*record, list)) held.push_back({std::move(device), list});
  }
  return held;
}

}  // namespace quorvane::records

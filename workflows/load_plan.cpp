#include "workflows/load_plan.h"

#include "records/station_log.h"

namespace quorvane {

const char* PlanWord(PlanStep step) {
  switch (step) {
    case PlanStep::kRecorded:
      return "recorded";
    case PlanStep::kWrite:
      return "write";
    case PlanStep::kUnknown:
      break;
  }
  return "unknown";
}

std::vector<PlannedDevice> PlanLoad(const std::vector<PresentDevice>& chosen,
                                    const std::vector<PresentDevice>& present,
                                    const std::vector<records::HeldList>& held,
                                    const std::string& list_sha256) {
  std::vector<PlannedDevice> plan;
  for (const PresentDevice& device : chosen) {
    PlannedDevice planned{device, ShortName(device, present), PlanStep::kUnknown, {}};
    for (const records::HeldList& seat : held) {
      if (device.info.serial.empty() || seat.device.key != planned.name ||
          seat.device.serial != device.info.serial) {
        continue;
      }
      planned.step = seat.list_sha256 == list_sha256 ? PlanStep::kRecorded : PlanStep::kWrite;
      planned.time = seat.device.time;
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

std::vector<records::HeldList> StationHoldings(const std::string& state_dir,
                                               const std::string& station) {
  const auto folder = records::StateFolder(state_dir);
  if (!folder) return {};
  return records::RecordedLists(folder.value(), records::StationName(station));
}

}  // namespace quorvane

/*
 * Works out, from the device listing and the station's record alone, whether a load would skip,
 * write or first have to read each chosen device, keeping the order of `chosen`.
 */
#include "workflows/load_plan.h"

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
                                    const std::vector<RecordedSeat>& recorded,
                                    const std::string& list_sha256) {
  std::vector<PlannedDevice> plan;
  for (const PresentDevice& device : chosen) {
    PlannedDevice planned{device, ShortName(device, present), PlanStep::kUnknown, {}};
    // Without a seat on record the step stays kUnknown and the time empty; with one, only the
    // list's hash decides between the other two.
    if (const RecordedSeat* seat = SeatOnRecord(recorded, planned.name, device.info.serial)) {
      planned.step = seat->list_sha256 == list_sha256 ? PlanStep::kRecorded : PlanStep::kWrite;
      planned.time = seat->time;
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

}  // namespace quorvane

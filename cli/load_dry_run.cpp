/*
 * Tells what a load would do without calling the station's SetUp or Run. RunLoadDryRun settles the
 * query pattern and the trust, checks the list, and only then looks at the devices, so a refused
 * list ends the run with none chosen. The plan comes from comparing the station's records with the
 * list's hash. PrintText and PlanJson render that one plan, and both ask Touched, so the count in
 * the text and the flags in the JSON agree.
 */
#include "cli/load_dry_run.h"

#include <atomic>
#include <optional>
#include <vector>

#include "base/silent_operator.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "cli/rejection_text.h"
#include "cli/terminal_text.h"
#include "workflows/load_plan.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {
namespace {

// Whether the load would send the device any command: all but one the record lets it leave.
bool Touched(const PlannedDevice& device, bool skip_recorded) {
  // Without skip_recorded a recorded device counts too: a load reads it, and the reading alone
  // restarts it.
  return device.step != PlanStep::kRecorded || !skip_recorded;
}

// The wording for kRecorded turns on skip_recorded just as Touched does, so change the two
// together or a line may contradict the total below it.
std::string StepWords(const PlannedDevice& device, bool skip_recorded) {
  switch (device.step) {
    case PlanStep::kRecorded:
      return skip_recorded ? "on record as holding the list (" + device.time + "): left alone"
                           : "on record as holding the list (" + device.time +
                                 "): read, and left as it is where it holds it";
    case PlanStep::kWrite:
      return "on record as holding another list (" + device.time + "): written";
    case PlanStep::kUnknown:
      break;
  }
  return "not on record: read, and written where it does not hold the list";
}

// A line, broken between words to a terminal's width.
void Tell(std::FILE* out, const std::string& text) {
  // Off a terminal the text stays one unbroken line, so a script reading the output finds one
  // device per line.
  const std::size_t width = TerminalWidth(out);
  WriteLine(out, IsTerminal(out) ? WrapLine(text, width, width, "  ") : text);
}

void PrintText(Console& console, const PreparedList& list, const std::vector<PlannedDevice>& plan,
               bool skip_recorded) {
  Tell(console.out, "The list " + NameForTerminal(list.path) + " would be taken (" +
                        std::to_string(list.barcodes) + " barcodes" +
                        (list.signed_by.empty() ? "" : ", signed by a trusted key") + ").");
  std::size_t touched = 0;
  for (const PlannedDevice& device : plan) {
    // With three devices, one of them on record and skip_recorded set, this ends at 2 and the
    // closing line says "2 of 3".
    touched += Touched(device, skip_recorded) ? 1 : 0;
    Tell(console.out, NameForTerminal(device.name) + " (serial " +
                          NameForTerminal(device.device.info.serial) +
                          "): " + StepWords(device, skip_recorded));
  }
  Tell(console.out, "A load would restart " + std::to_string(touched) + " of " +
                        std::to_string(plan.size()) +
                        " devices into their loading mode; nothing was sent to any device.");
}

nlohmann::json PlanJson(const PreparedList& list, const std::vector<PlannedDevice>& plan,
                        bool skip_recorded) {
  // An explicit array, since a default json value is null and would stay so if the plan were
  // empty.
  nlohmann::json devices = nlohmann::json::array();
  bool changed = false;
  for (const PlannedDevice& device : plan) {
    nlohmann::json entry = PresentDeviceJson(device.device);
    entry["name"] = JsonName(device.name);
    entry["plan"] = PlanWord(device.step);
    entry["touched"] = Touched(device, skip_recorded);
    // The time is null for a device with no recorded time, so a reader need not tell an empty
    // string from a missing one.
    entry["recorded_time"] = device.time.empty() ? nlohmann::json(nullptr) : JsonName(device.time);
    // One touched device is enough to make the whole document "changed"; this is the dry run's
    // forecast, as nothing has been written yet.
    changed = changed || Touched(device, skip_recorded);
    devices.push_back(std::move(entry));
  }
  return {
      {"command", "load"},
      {"dry_run", true},
      {"result", "ok"},
      {"changed", changed},
      {"list", JsonName(list.path)},
      {"list_sha256", list.sha256},
      {"barcodes", list.barcodes},
      {"signed_by", list.signed_by.empty() ? nlohmann::json(nullptr) : JsonName(list.signed_by)},
      {"signed_comment",
       list.signed_comment.empty() ? nlohmann::json(nullptr) : JsonName(list.signed_comment)},
      {"devices", devices}};
}

Outcome EndRejected(Console& console, bool json, const ListRejection& rejection) {
  if (!json) {
    TellRejection(console.out, rejection, console.language);
    return Outcome::kFailure;
  }
  // Carries the same leading keys as PlanJson, with an empty device list, so a reader can look at
  // "result" first and parse either document.
  nlohmann::json document = {{"command", "load"},
                             {"dry_run", true},
                             {"result", "rejected"},
                             {"changed", false},
                             {"devices", nlohmann::json::array()}};
  // Adds "line", "value", "limit" and "hint" beside the keys above; none of them shares a name, so
  // nothing is overwritten.
  document.update(RejectionJson(rejection));
  const std::string plain = RejectionPlain(rejection);
  // The key is left out, not set to null, when the rejection has neither figures nor a hint.
  if (!plain.empty()) document["plain"] = plain;
  PrintJson(console, document);
  return rejection.kind == ListRejection::Kind::kUnreadable ? Outcome::kIoError : Outcome::kFailure;
}

}  // namespace

Outcome RunLoadDryRun(const StationRequest& request, Console& console) {
  StationSettings settings;
  if (!TakeQueryPattern(request.device, settings.query_pattern, console)) {
    return Outcome::kUsage;
  }
  const std::optional<ListTrust> trust = TakeTrust(request.trust, true, console);
  if (!trust) return Outcome::kIoError;
  // The check's own words, as a load tells them; in JSON those of a refusal only.
  SilentOperator silent;
  ConsoleOperator told(console.out);
  // The cast gives both branches the common type Operator&; the two operators are different
  // classes, and the conditional could not bind to either without it.
  Operator& op = request.json ? static_cast<Operator&>(silent) : told;
  const std::atomic<bool> require_13_digits{request.require_13_digits};
  // Empty lists are refused unless allow_empty is set, as RunStationCommand does for a load. The
  // options point at the local trust, which therefore has to outlive this call.
  auto list = PrepareList(request.list, {require_13_digits, !request.allow_empty, &*trust}, op);
  if (!list) return EndRejected(console, request.json, list.error());

  // Declared before the station so that it is destroyed after it: the station works through the
  // backend BackendOf returns.
  std::optional<HidapiBackend> system;
  Station station(BackendOf(console, system), settings);
  // Without a device named, every one present: the plan of a load with --all.
  const StationChoice choice =
      ChooseStationDevices(station.roster(), request.device.devices,
                           request.device.all || request.device.devices.empty());
  if (const auto refused = RefusalOf(choice)) {
    // EndRefused wants a job record; this one is switched off, so a refused choice of devices
    // leaves no record line either.
    JobRecord none = JobRecord::Off("load");
    return EndRefused(*refused, none, console);
  }
  // RecordedSeats is called without the list's hash, unlike in RunJobs: the plan also needs seats
  // recorded with another list, which become kWrite. The hash goes to PlanLoad instead.
  const std::vector<PlannedDevice> plan =
      PlanLoad(choice.chosen, choice.present,
               RecordedSeats(request.record.state_dir, request.record.station), list->sha256);
  const bool skip_recorded = request.device.skip_recorded;
  if (request.json) {
    PrintJson(console, PlanJson(list.value(), plan, skip_recorded));
  } else {
    PrintText(console, list.value(), plan, skip_recorded);
  }
  return Outcome::kSuccess;
}

}  // namespace quorvane::cli

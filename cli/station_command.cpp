#include "cli/station_command.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/silent_operator.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/rejection_text.h"
#include "cli/station_console.h"
#include "cli/terminal_text.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {
namespace {

int Severity(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSuccess:
      return 0;
    case Outcome::kNotRecorded:
      return 1;
    case Outcome::kNoDevice:
      return 2;
    case Outcome::kAmbiguousDevice:
      return 3;
    case Outcome::kFailure:
      return 4;
    case Outcome::kUsage:
    case Outcome::kIoError:
      return 5;
    case Outcome::kInterrupted:
      return 6;
  }
  return 5;
}

// Why the devices named were not taken, or nothing.
std::optional<DeviceRefusal> Refusal(const StationChoice& choice) {
  const std::string name = NameForTerminal(choice.name);
  const std::string listed = choice.present.empty() ? "" : ListPresent(choice.present);
  switch (choice.refusal) {
    case StationChoice::Refusal::kNone:
      return std::nullopt;
    case StationChoice::Refusal::kNoDevice:
      if (choice.name.empty()) {
        return DeviceRefusal{Outcome::kNoDevice, "--all: no barcode device is present\n"};
      }
      return DeviceRefusal{
          Outcome::kNoDevice,
          "no barcode device has the path, USB port or serial number '" + name + "'\n" + listed};
    case StationChoice::Refusal::kAmbiguous:
      return DeviceRefusal{Outcome::kAmbiguousDevice,
                           "more than one barcode device answers to '" + name +
                               "'; name one by its path or USB port\n" + listed};
    case StationChoice::Refusal::kTwice:
      return DeviceRefusal{Outcome::kUsage,
                           "'" + name + "' names a device another --device names already\n"};
  }
  return std::nullopt;
}

// The word of one device's result, and the state word its live line ends with.
struct Ended {
  Outcome outcome;
  const char* result;
  const char* state;
};

Ended EndOf(const StationJob& job, StationTask task) {
  const Outcome outcome = JobOutcome(job.state, job.done);
  const char* result = JobResult(job.state.link, outcome);
  if (task == StationTask::kVerify && outcome == Outcome::kFailure &&
      job.verify.result == ReadBackResult::kRead) {
    result = "different";
  }
  const bool skipped = job.load == DownloadResult::DownloadSkipped;
  return {outcome, result, !job.done ? "Failed" : skipped ? "Already up to date" : "Done"};
}

// A run's result word: the worst of its devices' words, in the order interrupted, then any
// failure in its own word, then different, then ok (a device left as it was counts as ok).
std::string WorstResult(const nlohmann::json& entries) {
  const auto rank = [](const std::string& word) {
    if (word == "ok") return 0;
    if (word == "different") return 1;
    if (word == "interrupted") return 3;
    return 2;
  };
  std::string worst = "ok";
  for (const nlohmann::json& entry : entries) {
    const std::string word = entry.at("result").get<std::string>();
    if (rank(word) > rank(worst)) worst = word;
  }
  return worst;
}

}  // namespace

Outcome EndRejectedList(Console& console, bool json, const ListRejection& rejection,
                        KeepingOperator& converting, JobRecord& record, const char*& word) {
  if (!json) {
    TellRejection(console.out, rejection);
    std::fprintf(console.out, "Lamp: %s\n", LampWords(Lamp::Failure));
  }
  converting.SetLamp(Lamp::Failure);  // as the one-device job's record shows it
  const bool unreadable = rejection.kind == ListRejection::Kind::kUnreadable;
  word = unreadable ? "io-error" : "rejected";
  return record.Finish(unreadable ? Outcome::kIoError : Outcome::kFailure, word, nullptr, nullptr,
                       &converting, console.err);
}

Outcome Worse(Outcome a, Outcome b) {
  return Severity(b) > Severity(a) ? b : a;
}

Outcome RunStationCommand(const StationRequest& request, Console& console) {
  StationSettings settings;
  if (!TakeQueryPattern(request.device, settings.query_pattern, console.err)) {
    return Outcome::kUsage;
  }
  const bool with_list = request.task != StationTask::kErase;
  JobRecord check(request.record, request.command, request.list);
  if (const Status target = check.Prepare(with_list ? std::vector<std::string>{request.list}
                                                    : std::vector<std::string>{});
      !target) {
    std::fprintf(console.err, "quorvane-cli: cannot keep the record: %s\n",
                 NameForTerminal(target.error().message).c_str());
    return Outcome::kIoError;
  }
  std::optional<HidapiBackend> system;
  HidBackend& backend = BackendOf(console, system);
  DeviceRoster roster(backend, settings.vendor_id);
  const StationChoice choice =
      ChooseStationDevices(roster, request.device.devices, request.device.all);
  if (const auto refused = Refusal(choice)) {
    TellRefusal(*refused, console.err);
    std::string message = refused->message;
    if (message.ends_with('\n')) message.pop_back();
    return check.Finish(refused->outcome, ResultWord(refused->outcome), nullptr, nullptr, nullptr,
                        console.err, message);
  }

  StationConsole out(console, {request.json, !request.json && IsTerminal(console.out), false});
  // The list, read and converted once for every device: a rejected one reaches none.
  PreparedList list;
  SilentOperator silent;
  ConsoleOperator plain(console.out, JobStyle(console.out), request.list);
  KeepingOperator converting(request.json ? static_cast<Operator&>(silent) : plain);
  if (with_list) {
    const std::atomic<bool> require_13_digits{request.require_13_digits};
    auto prepared =
        PrepareList(request.list,
                    {require_13_digits, request.task == StationTask::kLoad && !request.allow_empty},
                    converting);
    if (!prepared) {
      const ListRejection& rejection = prepared.error();
      const char* word = nullptr;
      const Outcome recorded =
          EndRejectedList(console, request.json, rejection, converting, check, word);
      if (request.json) {
        nlohmann::json document = {
            {"command", request.command},     {"result", word},
            {"list", JsonName(request.list)}, {"devices", nlohmann::json::array()},
            {"log", LogJson(converting)},     {"record", check.status()}};
        document.update(RejectionJson(rejection));
        PrintJson(console, document);
      }
      return recorded;
    }
    list = std::move(prepared).value();
  }

  StopRequest stop;
  std::vector<std::unique_ptr<StationJob>> jobs;
  std::vector<std::unique_ptr<KeepingOperator>> keeping;
  for (const PresentDevice& device : choice.chosen) {
    jobs.push_back(std::make_unique<StationJob>(roster, settings, device, choice.present, stop));
    StationJob& job = *jobs.back();
    job.state.Require13Digits = request.require_13_digits;
    job.state.skip_same = request.device.skip_same;
    keeping.push_back(std::make_unique<KeepingOperator>(out.AddDevice(job.name(), request.list)));
    keeping.back()->Keep(converting.entries());
  }
  {
    InterruptListener interrupts(stop);  // Ctrl+C reaches every job
    RunStation(jobs, request.task, list.image.get(),
               [&](std::size_t i) -> Operator& { return *keeping[i]; });
  }

  Outcome worst = Outcome::kSuccess;
  nlohmann::json entries = nlohmann::json::array();
  std::size_t done = 0;
  std::size_t skipped = 0;
  const nlohmann::json image_json = with_list ? ImageJson(*list.image) : nullptr;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const StationJob& job = *jobs[i];
    const Ended ended = EndOf(job, request.task);
    out.SetState(job.name(), ended.state);
    done += job.done ? 1 : 0;
    skipped += job.load == DownloadResult::DownloadSkipped ? 1 : 0;
    JobRecord record(request.record, request.command, request.list);
    record.UseListSha256(list.sha256);
    (void)record.Prepare({});
    const nlohmann::json device = DeviceJson(job.state.link);
    const Outcome outcome = record.Finish(ended.outcome, ended.result, image_json, device,
                                          keeping[i].get(), console.err);
    worst = Worse(worst, outcome);
    out.Line(std::string("Lamp: ") + LampWords(keeping[i]->lamp()), job.name());
    nlohmann::json entry = {{"name", JsonName(job.name())}, {"device", device},
                            {"result", ended.result},       {"lamp", LampName(keeping[i]->lamp())},
                            {"log", LogJson(*keeping[i])},  {"record", record.status()}};
    if (request.task == StationTask::kLoad) {
      entry["skipped"] = job.load == DownloadResult::DownloadSkipped;
    }
    if (request.task == StationTask::kVerify) entry.update(VerifyJson(*list.image, job.verify));
    entries.push_back(std::move(entry));
  }
  out.Finish();
  const std::size_t failed = jobs.size() - done;
  if (!request.json) {
    std::fprintf(console.out, "%zu devices: %zu done", jobs.size(), done - skipped);
    if (request.task == StationTask::kLoad) {
      std::fprintf(console.out, ", %zu already held the list", skipped);
    }
    std::fprintf(console.out, ", %zu failed\n", failed);
    return worst;
  }
  nlohmann::json document = {{"command", request.command},
                             {"result", WorstResult(entries)},
                             {"list", with_list ? JsonName(request.list) : nullptr},
                             {"image", image_json},
                             {"devices", entries}};
  LiftOnlyEntry(document);
  PrintJson(console, document);
  return worst;
}

}  // namespace quorvane::cli

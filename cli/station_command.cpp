/*
 * Runs one load, verify or erase request from option checks to exit outcome. The options, record
 * target, device choice and list are checked in that order, and a failure in any of them ends the
 * run before a job starts. The list is prepared once and its image is shared by the jobs, which
 * Station runs while each reports to its own operator. Afterwards the reports are taken in job
 * order: each is recorded, told through StationOutput and folded into the worst outcome, and the
 * JSON document, if asked for, comes last.
 */
#include "cli/station_command.h"

#include <atomic>
#include <optional>
#include <vector>

#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/job_words.h"
#include "cli/rejection_text.h"
#include "cli/station_output.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {

// Shows the rejection, sets the lamp, then finishes the record. The order matters: Finish receives
// `converting`, so the lamp has to be set on it first. `word` is set on both paths, so the caller
// can read it after the call.
Outcome EndRejectedList(Console& console, bool json, const ListRejection& rejection,
                        KeepingOperator& converting, JobRecord& record, const char*& word) {
  if (!json) {
    TellRejection(console.out, rejection);
    std::fprintf(console.out, "Lamp: %s\n", LampWords(Lamp::Failure));
  }
  converting.SetLamp(Lamp::Failure);  // as the record and the document show it
  // What the list reader's text leaves the operator guessing, else that text itself.
  if (const std::string plain = RejectionPlain(rejection); !plain.empty()) {
    record.Also("plain", plain);
  }
  // Only a list that could not be read counts as an I/O error; any other rejection is a plain
  // failure.
  const bool unreadable = rejection.kind == ListRejection::Kind::kUnreadable;
  word = unreadable ? "io-error" : "rejected";
  return record.Finish(unreadable ? Outcome::kIoError : Outcome::kFailure, word, nullptr, nullptr,
                       &converting, console.err);
}

Outcome RunStationCommand(const StationRequest& request, Console& console) {
  StationSettings settings;
  if (!TakeQueryPattern(request.device, settings.query_pattern, console.err)) {
    return Outcome::kUsage;
  }
  const bool with_list = request.task != StationTask::kErase;
  std::optional<ListTrust> trust;
  // Trust is taken only where there is a list. For erase it stays empty, which is why it is
  // dereferenced only inside the with_list branch below.
  if (with_list && !(trust = TakeTrust(request.trust, true, console.err))) return Outcome::kIoError;
  // This record serves the target check and the runs that end before a job starts. Each job that
  // runs gets a JobRecord of its own further down.
  JobRecord check(request.record, request.command, request.list);
  if (!RecordTargetFits(check, with_list ? std::vector{request.list} : std::vector<std::string>{},
                        console.err)) {
    return Outcome::kIoError;
  }
  // Declared before the station and therefore destroyed after it, so a backend held here outlives
  // the station that uses it.
  std::optional<HidapiBackend> system;
  Station station(BackendOf(console, system), settings);
  // Taken from the request, not from the number of devices found, so it also fixes the form of the
  // output when the choice turns out to hold a single device.
  const bool several = request.device.Several();
  const StationChoice choice =
      several ? ChooseStationDevices(station.roster(), request.device.devices, request.device.all)
              : ChooseOneDevice(station.roster(), request.device.Single());
  if (const auto refused = RefusalOf(choice)) return EndRefused(*refused, check, console.err);

  StationOutput out(console, request.json, several, request.list);
  // The list, read and converted once for every device: a rejected one reaches none.
  PreparedList list;
  if (with_list) {
    const std::atomic<bool> require_13_digits{request.require_13_digits};
    // The second option is true only for a load without allow_empty; for verify it is false
    // whatever allow_empty says.
    auto prepared = PrepareList(
        request.list,
        {require_13_digits, request.task == StationTask::kLoad && !request.allow_empty, &*trust},
        out.converting());
    if (!prepared) {
      const ListRejection& rejection = prepared.error();
      const char* word = nullptr;
      // Called before the document is built, because it sets `word` and finishes `check`, whose
      // status the document quotes.
      const Outcome recorded =
          EndRejectedList(console, request.json, rejection, out.converting(), check, word);
      if (request.json) {
        nlohmann::json document = {{"command", request.command},
                                   {"result", word},
                                   {"list", JsonName(request.list)},
                                   {"image", nullptr},
                                   {"device", nullptr},
                                   {"devices", nlohmann::json::array()},
                                   {"lamp", LampName(Lamp::Failure)},
                                   {"log", LogJson(out.converting())},
                                   {"record", check.status()}};
        if (request.task == StationTask::kLoad) document["skipped"] = false;
        document.update(RejectionJson(rejection));
        const std::string plain = RejectionPlain(rejection);
        // Prefers the same plain text the record was given, and falls back on what the converting
        // operator kept.
        document["plain"] = plain.empty() ? PlainJson(out.converting()) : nlohmann::json(plain);
        PrintJson(console, document);
      }
      return recorded;
    }
    list = std::move(prepared).value();
    out.SetTotal(list.image->DataLength());
  }

  JobOptions options{request.require_13_digits, request.device.skip_same, {}};
  // The seats are looked up by the list's hash, so this has to wait until the list is prepared.
  // Erase never skips on the record.
  if (with_list && request.device.skip_recorded) {
    options.recorded = RecordedSeats(request.record.state_dir, request.record.station, list.sha256);
  }
  // Must precede the loop over station.jobs(), which needs the jobs set up from this choice.
  station.SetUp(choice, options);
  std::vector<KeepingOperator*> operators;
  // operators[i] belongs to job i; the callback given to Run and the loop over the reports both
  // rely on that index. AddJob also copies the conversion's entries, so the conversion must be
  // over by now.
  for (const auto& job : station.jobs()) operators.push_back(&out.AddJob(job->name()));
  std::vector<JobReport> reports;
  {
    // The enclosing block ends the listener once Run returns, before the records are written.
    InterruptListener interrupts(station.stop());  // Ctrl+C reaches every job
    reports = station.Run(request.task, list.image.get(),
                          [&](std::size_t i) -> Operator& { return *operators[i]; });
  }

  // Jobs left alone on the record do not change this, so a run in which every device was already
  // recorded ends with kSuccess.
  Outcome worst = Outcome::kSuccess;
  std::vector<JobLines> ended;
  const nlohmann::json image_json = with_list ? ImageJson(*list.image) : nullptr;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i].ending == JobEnding::kRecorded) {
      // Nothing happened to the device: the line that says it holds the list stays the last.
      ended.push_back({reports[i], operators[i], nullptr});
      out.JobEnded(ended.back());
      continue;
    }
    JobRecord record(request.record, request.command, request.list);
    record.UseListSha256(list.sha256);
    if (!list.signed_by.empty()) record.Also("signed_by", list.signed_by);
    if (!list.signed_comment.empty()) record.Also("signed_comment", list.signed_comment);
    (void)record.Prepare({});
    record.DeviceKey(reports[i].name);
    if (request.task == StationTask::kLoad) {
      record.Skipped(reports[i].ending == JobEnding::kSkipped);
    }
    // Finish comes before record.status() is read below, so that the JSON document shows what
    // became of this very line.
    worst = Worse(worst, record.Finish(OutcomeOf(reports[i]), ResultOf(reports[i]), image_json,
                                       FoundJson(reports[i]), operators[i], console.err));
    ended.push_back({reports[i], operators[i], record.status()});
    out.JobEnded(ended.back());
  }
  out.Finish(request.task, TallyOf(reports));
  if (request.json) {
    PrintJson(console, StationDocument(request.command, request.task, request.list, image_json,
                                       list.image.get(), ended));
  }
  return worst;
}

}  // namespace quorvane::cli

#include "cli/station_command.h"

#include <atomic>
#include <mutex>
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

Outcome EndRejectedList(Console& console, bool json, const ListRejection& rejection,
                        KeepingOperator& converting, JobRecord& record, const char*& word) {
  if (!json) {
    TellRejection(console.out, rejection, console.language);
    std::fprintf(console.out, "Lamp: %s\n", LampWords(Lamp::Failure));
  }
  converting.SetLamp(Lamp::Failure);  // as the record and the document show it
  // What the list reader's text leaves the operator guessing, else that text itself.
  if (const std::string plain = RejectionPlain(rejection); !plain.empty()) {
    record.Also("plain", plain);
  }
  const bool unreadable = rejection.kind == ListRejection::Kind::kUnreadable;
  word = unreadable ? "io-error" : "rejected";
  return record.Finish(unreadable ? Outcome::kIoError : Outcome::kFailure, word, nullptr, nullptr,
                       &converting, console);
}

namespace {

// Keeps each job's record line and tells its end the moment the job has ended, from the job's
// own thread; the document and the exit status once every job has.
class RunTeller : public StationObserver {
 public:
  RunTeller(const StationRequest& request, const PreparedList& list, Console& console,
            StationOutput& out)
      : request_(request),
        list_(list),
        console_(console),
        out_(out),
        image_json_(request.task != StationTask::kErase ? ImageJson(*list.image) : nullptr) {}

  void AddJob(const std::string& name) {
    operators_.push_back(&out_.AddJob(name));
    ended_.emplace_back();
  }
  Operator& Started(std::size_t index, const StationJob&) override { return *operators_[index]; }
  void Ended(std::size_t index, const JobReport& report) override {
    // Nothing happened to a device left alone on the record: the line that says it holds the
    // list stays the last.
    nlohmann::json kept;
    if (report.ending != JobEnding::kRecorded) kept = Record(report, *operators_[index]);
    std::lock_guard lock(mutex_);
    ended_[index] = {report, operators_[index], std::move(kept)};
    out_.JobEnded(ended_[index]);
  }

  const nlohmann::json& image_json() const { return image_json_; }
  const std::vector<JobLines>& ended() const { return ended_; }
  Outcome worst() const { return worst_; }

 private:
  // The job's line in the record; what the record made of it.
  nlohmann::json Record(const JobReport& report, const KeepingOperator& op) {
    JobRecord record(request_.record, request_.command, request_.list);
    const Outcome outcome = RecordJobEnd(record, &list_, report, image_json_, op, console_);
    std::lock_guard lock(mutex_);
    worst_ = Worse(worst_, outcome);
    return record.status();
  }

  const StationRequest& request_;
  const PreparedList& list_;
  Console& console_;
  StationOutput& out_;
  const nlohmann::json image_json_;
  std::vector<KeepingOperator*> operators_;
  std::mutex mutex_;
  std::vector<JobLines> ended_;  // in the order the jobs were set up
  Outcome worst_ = Outcome::kSuccess;
};

// A list refused before any device is touched: told, recorded, and in JSON one document.
Outcome EndRejected(const StationRequest& request, Console& console, StationOutput& out,
                    JobRecord& check, const ListRejection& rejection) {
  const char* word = nullptr;
  const Outcome recorded =
      EndRejectedList(console, request.json, rejection, out.converting(), check, word);
  if (!request.json) return recorded;
  // The run's document, of no device: what the list's check told, and why it refused it.
  nlohmann::json document =
      StationDocument(request.command, request.task, request.list, nullptr, nullptr, {});
  document.update({{"result", word},
                   {"device", nullptr},
                   {"lamp", LampName(Lamp::Failure)},
                   {"log", LogJson(out.converting())},
                   {"record", check.status()}});
  if (request.task == StationTask::kLoad) document["skipped"] = false;
  document.update(RejectionJson(rejection));
  const std::string plain = RejectionPlain(rejection);
  document["plain"] = plain.empty() ? PlainJson(out.converting()) : nlohmann::json(plain);
  PrintJson(console, document);
  return recorded;
}

// The jobs set up on the devices chosen, run side by side; each one's end told as it happens.
Outcome RunJobs(const StationRequest& request, Console& console, Station& station,
                const StationChoice& choice, const PreparedList& list, StationOutput& out) {
  JobOptions options{request.require_13_digits, request.device.skip_same, {}};
  if (request.task != StationTask::kErase && request.device.skip_recorded) {
    options.recorded = RecordedSeats(request.record.state_dir, request.record.station, list.sha256);
  }
  station.SetUp(choice, options);
  RunTeller teller(request, list, console, out);
  for (const auto& job : station.jobs()) teller.AddJob(job->name());
  std::vector<JobReport> reports;
  {
    InterruptListener interrupts(station.stop());  // Ctrl+C reaches every job
    reports = station.Run(request.task, list.image.get(), teller);
  }
  out.Finish(request.task, TallyOf(reports));
  if (request.json) {
    PrintJson(console, StationDocument(request.command, request.task, request.list,
                                       teller.image_json(), list.image.get(), teller.ended()));
  }
  return teller.worst();
}

}  // namespace

Outcome RunStationCommand(const StationRequest& request, Console& console) {
  StationSettings settings;
  if (!TakeQueryPattern(request.device, settings.query_pattern, console)) {
    return Outcome::kUsage;
  }
  const bool with_list = request.task != StationTask::kErase;
  std::optional<ListTrust> trust;
  if (with_list && !(trust = TakeTrust(request.trust, true, console))) return Outcome::kIoError;
  JobRecord check(request.record, request.command, request.list);
  if (!RecordTargetFits(check, with_list ? std::vector{request.list} : std::vector<std::string>{},
                        console)) {
    return Outcome::kIoError;
  }
  std::optional<HidapiBackend> system;
  Station station(BackendOf(console, system), settings);
  const bool several = request.device.Several();
  const StationChoice choice =
      several ? ChooseStationDevices(station.roster(), request.device.devices, request.device.all)
              : ChooseOneDevice(station.roster(), request.device.Single());
  if (const auto refused = RefusalOf(choice)) return EndRefused(*refused, check, console);

  StationOutput out(console, request.json, several, request.list);
  // The list, read and converted once for every device: a rejected one reaches none.
  PreparedList list;
  if (with_list) {
    const std::atomic<bool> require_13_digits{request.require_13_digits};
    auto prepared = PrepareList(
        request.list,
        {require_13_digits, request.task == StationTask::kLoad && !request.allow_empty, &*trust},
        out.converting());
    if (!prepared) return EndRejected(request, console, out, check, prepared.error());
    list = std::move(prepared).value();
    out.SetTotal(list.image->DataLength());
  }
  return RunJobs(request, console, station, choice, list, out);
}

}  // namespace quorvane::cli

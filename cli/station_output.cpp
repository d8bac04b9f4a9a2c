/*
 * Sends each job's texts to one of three places: the shared StationConsole with several devices,
 * the silent operator for a single job with JSON, the plain console operator for a single job
 * without. A KeepingOperator around that place keeps the texts and the lamp, from which JobEnded
 * prints the ending and StationDocument builds the JSON. The list's conversion has a
 * KeepingOperator of its own, whose entries AddJob hands to each job.
 */
#include "cli/station_output.h"

#include <algorithm>

#include "cli/job_words.h"
#include "cli/rejection_text.h"

namespace quorvane::cli {

StationOutput::StationOutput(Console& console, bool json, bool several, const std::string& list)
    : console_(console),
      json_(json),
      several_(several),
      list_(list),
      alone_(console.out, JobStyle(console.out, console.language), list),
      converting_(json ? static_cast<Operator&>(silent_) : alone_) {
  silent_.path = list;
  // station_ exists only with several devices; the other methods test several_ before they use it.
  if (several)
    station_.emplace(console, StationConsole::Style{json, !json && IsTerminal(console.out)});
}

void StationOutput::SetTotal(std::uint64_t bytes) {
  alone_.SetTotal([bytes] { return bytes; });
}

KeepingOperator& StationOutput::AddJob(const std::string& name) {
  Operator& inner = several_ ? station_->AddDevice(name, list_)
                    : json_  ? static_cast<Operator&>(silent_)
                             : alone_;
  // Held by unique_ptr, so the reference returned stays good when further jobs are added.
  jobs_.push_back(std::make_unique<KeepingOperator>(inner));
  jobs_.back()->Keep(converting_.entries());
  return *jobs_.back();
}

void StationOutput::JobEnded(const JobLines& job) {
  const std::string lamp = LampLine(job.op->lamp(), console_.language);
  const char* plain = EndingLine(job.report, console_.language);
  // No test of json_ is needed in this branch: StationConsole::Line prints nothing then.
  if (several_) {
    station_->SetState(job.report.name, StateWord(job.report, console_.language));
    station_->Line(lamp, job.report.name);
    station_->Line(std::string("  ") + plain, job.report.name);
    return;
  }
  if (json_) return;
  // A verify, or a load that was skipped, only read the devices, and this wins over `update`. An
  // erase counts as "wrote" unless its report says update.
  const bool read =
      job.report.task == StationTask::kVerify ||
      (job.report.task == StationTask::kLoad && job.report.load == DownloadResult::DownloadSkipped);
  // An update read the whole list and wrote what differed: the list was brought up to date.
  alone_.SetVerb(read ? "read" : job.report.update ? "updated" : "wrote");
  alone_.Finish();
  std::fprintf(console_.out, "%s\n", lamp.c_str());
  WritePlain(console_.out, plain);
}

void StationOutput::Finish(StationTask task, const StationTally& tally) {
  if (!several_) return;
  // Before the counts are printed, so that the live lines stay and the counts go below them.
  station_->Finish();
  if (json_) return;
  std::fprintf(console_.out, "%s\n", TallyLine(task, tally, console_.language).c_str());
}

nlohmann::json StationDocument(const char* command, StationTask task, const std::string& list,
                               const nlohmann::json& image, const LookupImage* built,
                               const std::vector<JobLines>& jobs) {
  const bool with_list = task != StationTask::kErase;
  nlohmann::json document = {
      {"command", command}, {"list", with_list ? JsonName(list) : nullptr}, {"image", image}};
  nlohmann::json entries = nlohmann::json::array();
  nlohmann::json words = nlohmann::json::array();
  for (const JobLines& job : jobs) {
    nlohmann::json fields = {{"device", FoundJson(job.report)}, {"result", ResultOf(job.report)},
                             {"changed", job.report.changed},   {"lamp", LampName(job.op->lamp())},
                             {"log", LogJson(*job.op)},         {"record", job.record}};
    if (fields["result"] != "ok") fields["plain"] = PlainJson(job.report);
    const bool recorded = job.report.ending == JobEnding::kRecorded;
    if (task == StationTask::kLoad) {
      fields["skipped"] = job.report.ending == JobEnding::kSkipped;
    }
    if (task == StationTask::kLoad || task == StationTask::kVerify) fields["recorded"] = recorded;
    // A recorded verify gets only this verdict in place of VerifyJson's fields; without a built
    // image neither is added.
    if (task == StationTask::kVerify && built != nullptr) {
      if (recorded) {
        fields["verdict"] = "recorded";
      } else {
        fields.update(VerifyJson(*built, job.report.verify));
      }
    }
    // Collected before the nameless job is passed over below, so its result still counts in
    // WorstResult although "devices" leaves it out.
    words.push_back({{"result", fields["result"]}});
    if (jobs.size() == 1) {
      for (const auto& [key, value] : fields.items()) {
        // "result" is left to WorstResult, which sets it at the top level after the loop.
        if (key != "result") document[key] = value;
      }
    }
    // A station of one that found no device present lists none.
    if (job.report.name.empty()) continue;
    nlohmann::json entry = {{"name", JsonName(job.report.name)}};
    entry.update(fields);
    entries.push_back(std::move(entry));
  }
  document["result"] = WorstResult(words);
  // Whether any device's memory was erased or written: what a deployment engine reports as a
  // change.
  document["changed"] =
      std::any_of(jobs.begin(), jobs.end(), [](const JobLines& job) { return job.report.changed; });
  document["devices"] = std::move(entries);
  // A default rejection adds its fields to load and verify documents; an erase has no list and
  // gets none.
  if (with_list) document.update(RejectionJson({}));
  return document;
}

}  // namespace quorvane::cli

/*
 * Builds a run's record line and appends it to the station's own log and, where one is named, to a
 * second file. Prepare checks both targets and settles the state folder, station name, job and
 * list fingerprint; Finish puts these together with what the setters were given in between. Until
 * a Prepare has succeeded the state folder is empty, and Finish can write only to the named file.
 * RecordJobEnd takes a finished job's report through both steps.
 */
#include "cli/job_record.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/append_file.h"
#include "base/atomic_file.h"
#include "base/code_page.h"
#include "base/hex.h"
#include "base/local_time.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "cli/job_words.h"
#include "cli/terminal_text.h"
#include "convert/image_reader.h"
#include "quorvane/version.h"
#include "records/record_time.h"
#include "records/station_log.h"
#include "workflows/plain_words.h"

namespace quorvane::cli {

namespace {

// What a record calls a job that was done.
std::string DoneWord(const std::string& command) {
  // Used only for the result "ok"; any other result word stands in the record as it is. A command
  // not listed here keeps "ok".
  if (command == "load") return "loaded";
  if (command == "erase") return "erased";
  if (command == "verify") return "same";
  return "ok";
}

}  // namespace

Status JobRecord::Prepare(const std::vector<std::string>& others) {
  if (!keep_) return Status::Ok();
  // A missing state folder is not reported until the --record target has been checked, so a bad
  // target there is told first.
  const Result<std::string> folder = records::StateFolder(options_.state_dir);
  if (!options_.file.empty()) {
    // The station's own record keeps every job already: named again, each line would go twice.
    std::vector<std::string> kept = others;
    if (folder) {
      kept.push_back(records::RecordFile(folder.value()));
      kept.push_back(records::SequenceFile(folder.value()));
    }
    if (Status target = CheckAppendTarget(options_.file, kept); !target) return target;
  }
  if (!folder) {
    // Kept for Finish, which gives this reason when the caller goes on without a prepared record,
    // as RecordJobEnd does.
    unkept_ = folder.error().message;
    return folder.error();
  }
  if (Status target = CheckAppendTarget(records::RecordFile(folder.value()), others); !target) {
    unkept_ = target.error().message;
    return target;
  }
  // Set only after the targets have passed, because a state folder that is not empty is what lets
  // Finish append to the station's log.
  state_folder_ = folder.value();
  station_ = records::StationName(options_.station);
  std::string job = options_.job;
  // The environment counts only where --job is empty. `setting` is tested as well because getenv
  // gives null for an unset variable, which a std::string cannot be assigned from.
  if (const char* setting = std::getenv("QUORVANE_JOB"); job.empty() && setting) job = setting;
  job_ = JsonName(job);
  // A fingerprint set by UseListSha256 or by an earlier Prepare is kept, so the file is not read
  // again. A failed read leaves it empty and does not fail Prepare.
  if (!list_.empty() && list_sha256_.empty()) {
    // What the list held when the run began; a list that cannot be read says so itself later.
    if (const auto bytes = ReadWholeFile(list_, std::size_t{64} << 20)) {
      list_sha256_ = Sha256Hex(
          {reinterpret_cast<const std::uint8_t*>(bytes.value().data()), bytes.value().size()});
    }
  }
  return Status::Ok();
}

Outcome JobRecord::Finish(Outcome outcome, std::string_view result, const nlohmann::json& image,
                          const nlohmann::json& device, const KeepingOperator* op, Console& console,
                          const std::string& message) {
  if (!keep_) return outcome;
  std::error_code error;
  // With an error_code, absolute() reports a failing system call there instead of throwing it; the
  // list is then recorded under the name it was given.
  const std::string absolute =
      list_.empty() ? std::string() : std::filesystem::absolute(list_, error).string();
  records::RecordLine line;
  line.station = station_;
  line.command = command_;
  line.device_key = device_key_;
  line.result = std::string(result);
  line.list_sha256 = list_sha256_;
  line.time = records::NowWithOffset();
  line.skipped = skipped_;
  // For a load, the result "ok" is recorded with the outcome "loaded", while "different" stays
  // "different". Without an operator, as in a refusal, `lamp` is null and `log` an empty array, so
  // both keys are still present.
  line.rest = {
      {"version", QUORVANE_VERSION},
      {"job", job_},
      {"list", JsonName(error ? list_ : absolute)},
      {"image", image},
      {"device", device},
      {"outcome", result == "ok" ? DoneWord(command_) : std::string(result)},
      {"message", JsonName(message)},
      {"lamp", op == nullptr ? nlohmann::json(nullptr) : nlohmann::json(LampName(op->lamp()))},
      {"log", op == nullptr ? nlohmann::json::array() : LogJson(*op)}};
  if (result != "ok") {
    // The words given to Plain come first, then what the operator kept, then the bare message.
    line.rest["plain"] = plain_ ? *plain_ : op != nullptr ? PlainJson(*op) : JsonName(message);
  }
  // Merged last, so a field given through Also replaces one of the same name set above.
  line.rest.update(also_);
  // The station's own record; where its folder could not be prepared, --record still gets the
  // line, and the run tells why the station's did not.
  Status failed = Status::Ok();
  // The station's record was not prepared: `unkept_` holds the reason, or is empty when Prepare
  // was not called or gave up at the --record target.
  if (state_folder_.empty()) {
    failed = Error{unkept_.empty() ? "the station's record was not prepared" : unkept_};
  } else if (const auto kept = records::AppendToStationLog(state_folder_, line); !kept) {
    failed = kept.error();
  }
  if (!options_.file.empty()) {
    const Status appended = AppendWhole(options_.file, records::LineText(line));
    status_ = {{"file", JsonName(options_.file)},
               {"written", appended.ok()},
               {"error", appended.ok() ? nlohmann::json(nullptr)
                                       : nlohmann::json(appended.error().message)}};
    // A Status is true while it is ok, so `failed` tests true as long as nothing has gone wrong. A
    // failure of the station's log is not overwritten here; `status_` tells of the --record file
    // separately.
    if (!appended && failed) failed = appended;
  }
  if (failed) return outcome;
  Complain(console, "the run's record was not written: " + NameForTerminal(failed.error().message));
  // Only a success becomes kNotRecorded; a job that ended otherwise keeps its own outcome.
  return outcome == Outcome::kSuccess ? Outcome::kNotRecorded : outcome;
}

Outcome RecordJobEnd(JobRecord& record, const PreparedList* list, const JobReport& report,
                     const nlohmann::json& image, const KeepingOperator& op, Console& console) {
  if (list != nullptr) {
    // Has to come before Prepare, which would otherwise take the fingerprint from the file as it
    // is now.
    record.UseListSha256(list->sha256);
    if (!list->signed_by.empty()) record.Also("signed_by", list->signed_by);
    if (!list->signed_comment.empty()) record.Also("signed_comment", list->signed_comment);
  }
  (void)record.Prepare({});
  // A failed Prepare does not end the run here: Finish still tries the --record file and tells why
  // the station's line is missing.
  record.DeviceKey(report.record_key);
  record.Plain(PlainJson(report));
  // Set for each load, true or false; for other tasks the record's flag is left alone.
  if (report.task == StationTask::kLoad) record.Skipped(report.ending == JobEnding::kSkipped);
  return record.Finish(OutcomeOf(report), ResultOf(report), image, FoundJson(report), &op, console);
}

}  // namespace quorvane::cli

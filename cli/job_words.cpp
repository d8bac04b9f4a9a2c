#include "cli/job_words.h"

#include "workflows/plain_words.h"

#include "workflows/job_line.h"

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

}  // namespace

Outcome OutcomeOf(const JobReport& report) {
  switch (report.ending) {
    case JobEnding::kDone:
    case JobEnding::kSkipped:
    case JobEnding::kRecorded:
      return Outcome::kSuccess;
    case JobEnding::kDifferent:
    case JobEnding::kFailed:
    case JobEnding::kBusyElsewhere:
      return Outcome::kFailure;
    case JobEnding::kStopped:
      return Outcome::kInterrupted;
    case JobEnding::kNoDevice:
      return Outcome::kNoDevice;
    case JobEnding::kIndistinct:
      return Outcome::kAmbiguousDevice;
  }
  return Outcome::kFailure;
}

const char* ResultOf(const JobReport& report) {
  return JobResultWord(report);
}

const char* StateWord(const JobReport& report) {
  if (!report.Done()) return "Failed";
  if (report.ending == JobEnding::kRecorded) return "Recorded as up to date";
  return report.ending == JobEnding::kSkipped ? "Already up to date" : "Done";
}

nlohmann::json FoundJson(const JobReport& report) {
  if (!report.found) return nullptr;
  return {{"path", JsonName(report.found->path)},
          {"mode", ModeWord(report.found->mode)},
          {"serial", JsonName(report.found->serial)},
          {"port", JsonName(report.found->port)}};
}

Outcome Worse(Outcome a, Outcome b) {
  return Severity(b) > Severity(a) ? b : a;
}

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

nlohmann::json PlainJson(const JobReport& report) {
  if (report.told.empty()) return nullptr;
  if (const char* plain = PlainWords(report.told)) return plain;
  std::string_view text = report.told;
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  return JsonText(text);
}

}  // namespace quorvane::cli

/*
 * Puts the way a job ended into the outcomes, result words and lines that the command line and the
 * records use. OutcomeOf and StateWord sort the same JobEnding values separately, so a new ending
 * has to be fitted into both. For runs of several jobs, Worse and WorstResult reduce the single
 * results to one, each by its own ranking. No function here keeps state: those that take a
 * Language translate, and those that feed JSON give fixed words.
 */
#include "cli/job_words.h"

#include "base/translatable.h"
#include "workflows/ending_words.h"
#include "workflows/job_line.h"

namespace quorvane::cli {
namespace {

// Ranks outcomes for Worse; only the order of the numbers matters. kUsage and kIoError share a
// rank, so neither replaces the other.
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
  // A value that no case names ranks above an ordinary failure but below an interruption.
  return 5;
}

}  // namespace

Outcome OutcomeOf(const JobReport& report) {
  switch (report.ending) {
    // A job that was skipped or recorded as up to date needed no writing, so it counts as a
    // success like one that was done.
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
  // An ending that no case names is a failure, so it cannot pass for a success.
  return Outcome::kFailure;
}

const char* ResultOf(const JobReport& report) {
  return JobResultWord(report);
}

const char* StateWord(const JobReport& report, const Language& language) {
  const char* word = QUORVANE_TRANSLATABLE("Cli", "Done");
  // Tested before Done(), so that a stopped job is not told as "Failed". The last two branches are
  // reached only when Done() is true and refine the plain "Done".
  if (report.ending == JobEnding::kStopped) {
    word = QUORVANE_TRANSLATABLE("Cli", "Stopped");
  } else if (!report.Done()) {
    word = QUORVANE_TRANSLATABLE("Cli", "Failed");
  } else if (report.ending == JobEnding::kRecorded) {
    word = QUORVANE_TRANSLATABLE("Cli", "Recorded as up to date");
  } else if (report.ending == JobEnding::kSkipped) {
    word = QUORVANE_TRANSLATABLE("Cli", "Already up to date");
  }
  return language.Translate("Cli", word);
}

const char* EndingLine(const JobReport& report, const Language& language) {
  // EndingWords brings its own translation context, so the text is not looked up under "Cli" like
  // the other words here.
  const TranslatableText plain = EndingWords(report);
  return language.Translate(plain.context, plain.text);
}

std::string TallyLine(StationTask task, const StationTally& tally, const Language& language) {
  const auto count = [&](const char* form, std::size_t n) {
    return Fill(language.Translate("Cli", form), {std::to_string(n)});
  };
  // A load with 5 devices, 4 done, 1 skipped and 1 failed reads "5 devices: 4 done, 1 already held
  // the list, 1 failed". The skipped count is shown for a load even at zero, and the failed count
  // for every task; recorded and stopped jobs appear only when there are some.
  std::string line = count(QUORVANE_TRANSLATABLE("Cli", "%1 devices: "), tally.devices) +
                     count(QUORVANE_TRANSLATABLE("Cli", "%1 done"), tally.done);
  const char* comma = language.Translate("Cli", QUORVANE_TRANSLATABLE("Cli", ", "));
  if (task == StationTask::kLoad) {
    line += comma + count(QUORVANE_TRANSLATABLE("Cli", "%1 already held the list"), tally.skipped);
  }
  if (tally.recorded > 0) {
    line +=
        comma + count(QUORVANE_TRANSLATABLE("Cli", "%1 left alone on the record"), tally.recorded);
  }
  if (tally.stopped > 0) {
    line += comma + count(QUORVANE_TRANSLATABLE("Cli", "%1 stopped"), tally.stopped);
  }
  return line + comma + count(QUORVANE_TRANSLATABLE("Cli", "%1 failed"), tally.failed);
}

nlohmann::json FoundJson(const JobReport& report) {
  // A job that found no device gives null, not an object with empty fields.
  if (!report.found) return nullptr;
  return {{"path", JsonName(report.found->path)},
          {"mode", ModeWord(report.found->mode)},
          {"serial", JsonName(report.found->serial)},
          {"port", JsonName(report.found->port)}};
}

Outcome Worse(Outcome a, Outcome b) {
  // On a tie `a` stays, so a caller that passes its running worst as `a` keeps the earlier of two
  // equals.
  return Severity(b) > Severity(a) ? b : a;
}

std::string WorstResult(const nlohmann::json& entries) {
  // Words not named here share rank 2, so an unfamiliar result counts as worse than "different"
  // but not as bad as "interrupted".
  const auto rank = [](const std::string& word) {
    if (word == "ok") return 0;
    if (word == "different") return 1;
    if (word == "interrupted") return 3;
    return 2;
  };
  std::string worst = "ok";
  // An empty list gives "ok", and "ok", "interrupted", "different" give "interrupted" from the
  // ranks 0, 3 and 1. Among words of equal rank the first stays. An entry without a `result` key
  // makes at() throw.
  for (const nlohmann::json& entry : entries) {
    const std::string word = entry.at("result").get<std::string>();
    if (rank(word) > rank(worst)) worst = word;
  }
  return worst;
}

nlohmann::json PlainJson(const JobReport& report) {
  // The same words as EndingLine shows, but left untranslated, so the records do not vary with the
  // user's language.
  return EndingWords(report).text;
}

}  // namespace quorvane::cli

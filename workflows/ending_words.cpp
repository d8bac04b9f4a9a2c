/*
 * Chooses the plain sentence for a finished job, first by how it ended, then by what the report
 * adds: the task, whether the device sits in its loader, whether it was changed. EndingWords
 * branches on the ending and passes the cases that need more than that to a helper. The helpers
 * only read the report and share no state. A failure is the one ending whose words may come from
 * another table, by way of the device's last text.
 */
#include "workflows/ending_words.h"

#include <string_view>

#include "base/translatable.h"
#include "device/device_messages.h"
#include "workflows/plain_words.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// Each QUORVANE_TRANSLATABLE below spells this same context out as a literal. Change them
// together: a translation is looked up by context and text, and is not found under another
// context.
constexpr const char* kContext = "EndingWords";

// Keeps the pointer and copies nothing, so `text` must outlive the result, as the literals given
// here do.
TranslatableText Own(const char* text) {
  return {kContext, text};
}

// Whether the job left its device in its loader, where it waits for its button to be pressed
// twice.
bool LeftInLoader(const JobReport& report) {
  // `found` may be empty, so it is tested before its mode is read. A job without it gets the words
  // for a device that is not in its loader.
  return report.found && report.found->mode == DiscoveryResult::FoundLoader;
}

// The device told a terse text that explains the failure: its plain words. Null for the texts
// every job tells on its way.
const char* ExplainedFailure(const JobReport& report) {
  // The texts every job tells are sifted out before the lookup, so neither can pass for the cause
  // of a failure. A null from PlainWords goes on to Failed, which then uses its general words.
  return SaysNothingOfTheEnding(report.told) ? nullptr : PlainWords(report.told);
}

// Load, verify and read have two wordings each, since a device left in its loader needs its button
// pressed before it can be used.
TranslatableText Done(const JobReport& report) {
  const bool loader = LeftInLoader(report);
  switch (report.task) {
    case StationTask::kLoad:
      return Own(loader ? QUORVANE_TRANSLATABLE("EndingWords",
                                                "The list is written. Press the device's button "
                                                "twice to start using it.")
                        : QUORVANE_TRANSLATABLE("EndingWords",
                                                "The list is written. The device is ready to "
                                                "use."));
    case StationTask::kVerify:
      return Own(loader ? QUORVANE_TRANSLATABLE("EndingWords",
                                                "The device holds this list. Press its button "
                                                "twice to start using it again.")
                        : QUORVANE_TRANSLATABLE("EndingWords", "The device holds this list."));
    // No loader wording here: an erased device has no list to start using, so the next step is a
    // load either way.
    case StationTask::kErase:
      return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                       "The device is erased and holds no list now. Load a list "
                                       "into it before it is used."));
    case StationTask::kRead:
      return Own(loader ? QUORVANE_TRANSLATABLE("EndingWords",
                                                "The device's list is read. Press its button "
                                                "twice to start using it again.")
                        : QUORVANE_TRANSLATABLE("EndingWords", "The device's list is read."));
  }
  // Reached only with a task outside the cases above. The text is empty rather than null, which
  // keeps the promise that the words are never null.
  return Own("");
}

TranslatableText Skipped(const JobReport& report) {
  return Own(LeftInLoader(report)
                 ? QUORVANE_TRANSLATABLE("EndingWords",
                                         "The device holds this list already, so nothing was "
                                         "written. Press its button twice to start using it "
                                         "again.")
                 : QUORVANE_TRANSLATABLE("EndingWords",
                                         "The device holds this list already, so nothing was "
                                         "written."));
}

// A blank device and one with another list both end as kDifferent; only `verify.blank` tells them
// apart.
TranslatableText Different(const JobReport& report) {
  return Own(report.verify.blank
                 ? QUORVANE_TRANSLATABLE("EndingWords",
                                         "The device holds no list. Load it to write this one.")
                 : QUORVANE_TRANSLATABLE("EndingWords",
                                         "The device holds another list. Load it to write this "
                                         "one."));
}

// `changed` decides what the person may rely on. After a stop with it set the device needs a new
// load; with it clear the device can go on as it was.
TranslatableText Stopped(const JobReport& report) {
  return Own(report.changed
                 ? QUORVANE_TRANSLATABLE("EndingWords",
                                         "Stopped as asked while the device was being written: "
                                         "it holds no complete list. Load it again before it is "
                                         "used.")
                 : QUORVANE_TRANSLATABLE("EndingWords",
                                         "Stopped as asked before anything was written: the "
                                         "device holds what it held."));
}

// A load that failed while it only read what the device holds (an update reads first): the
// device's text speaks of what was written, but nothing was.
bool FailedWhileOnlyReading(const JobReport& report) {
  // All three conditions are needed. Once `changed` is set, the same two texts are taken at their
  // word and go to PlainWords instead. The texts are compared whole, so one with anything added
  // does not match.
  return report.task == StationTask::kLoad && !report.changed &&
         (report.told == messages::kReadLoadFailure || report.told == messages::kReadCheckFailure);
}

// Goes from the narrowest explanation to the widest. For example, a load that told
// kReadLoadFailure with `changed` false gets the first text below; with `changed` true it gets
// that text's plain words, or where there are none, the advice to load again.
TranslatableText Failed(const JobReport& report) {
  if (FailedWhileOnlyReading(report)) {
    return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                     "The device failed while its list was being read, before "
                                     "anything was written: it holds what it held. Check the "
                                     "cable, then start again."));
  }
  // The context is the one of the table these words come from, not kContext, or their translation
  // would not be found.
  if (const char* plain = ExplainedFailure(report)) return {"PlainWords", plain};
  if (report.changed) {
    return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                     "The job failed after it began to change the device, which "
                                     "holds no complete list now: the log tells why. Load it "
                                     "again before it is used."));
  }
  return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                   "The job failed before anything was written: the log tells "
                                   "why. Check the cable, then start again."));
}

}  // namespace

// Failed relies on this by way of ExplainedFailure: a text listed here never explains a failure,
// even if PlainWords has words for it.
bool SaysNothingOfTheEnding(std::string_view text) {
  return text == messages::kLeaveLoadingMode || text == messages::kFirstTextCommand;
}

TranslatableText EndingWords(const JobReport& report) {
  switch (report.ending) {
    case JobEnding::kDone:
      return Done(report);
    case JobEnding::kSkipped:
      return Skipped(report);
    case JobEnding::kDifferent:
      return Different(report);
    case JobEnding::kStopped:
      return Stopped(report);
    case JobEnding::kFailed:
      return Failed(report);
    case JobEnding::kNoDevice:
      return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                       "The device was not found. Check that it is plugged in, "
                                       "then start again."));
    case JobEnding::kIndistinct:
      return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                       "Nothing was sent: other devices present cannot be told "
                                       "apart from this one. Load the devices one at a time."));
    // One ending with two causes: the device could not be locked at all, which calls for a look at
    // the user's rights, or another program has it, which calls for waiting.
    case JobEnding::kBusyElsewhere:
      if (report.lock_unavailable) {
        return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                         "Nothing was sent: the device could not be kept from "
                                         "other programs (the log tells why). Check that this "
                                         "user may use the device, as the administrator's guide "
                                         "tells."));
      }
      return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                       "Nothing was sent: another program is working on this "
                                       "device. Start again once it has finished."));
    // Unlike the words of Skipped, these name the record as the source of the claim that the
    // device holds the list.
    case JobEnding::kRecorded:
      return Own(QUORVANE_TRANSLATABLE("EndingWords",
                                       "The station's record says the device holds this list "
                                       "already, so it was left alone."));
  }
  // An ending outside the cases above is told as a failure, so it never reads as success.
  return Failed(report);
}

}  // namespace quorvane

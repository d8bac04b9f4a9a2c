// The plain line of each way a job can end, in English and in Chinese, and the command line's
// choice of language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/language.h"
#include "workflows/ending_words.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// Fills in just the task, the ending and the device found, so each row states what sets it apart
// and the report's other fields keep their defaults. The mode defaults to FoundLoader, which is
// why most lines expected for a held list speak of pressing the button; the direct row passes
// FoundDirect and expects "ready to use" instead.
JobReport Ended(StationTask task, JobEnding ending,
                DiscoveryResult mode = DiscoveryResult::FoundLoader) {
  JobReport report;
  report.task = task;
  report.ending = ending;
  // Set whatever the ending, kNoDevice included, so that row's line has to come from the ending
  // and not from an absent device.
  report.found = FoundDevice{"/dev/hidraw0", mode, "SIM0001", ""};
  return report;
}

// Takes context and text from the same EndingWords result the English check reads, so both
// languages are tested on one choice of line. The locale is named here, so the result does not
// hang on the environment of the test run.
std::string Chinese(const JobReport& report) {
  const TranslatableText plain = EndingWords(report);
  return cli::Language::Named("zh_CN.UTF-8").Translate(plain.context, plain.text);
}

TEST(EndingWords, EachEndingTellsWhatHappenedInBothLanguages) {
  // This report and the next share task and ending; verify.blank alone decides between "holds no
  // list" and "holds another list".
  JobReport blank = Ended(StationTask::kVerify, JobEnding::kDifferent);
  blank.verify.blank = true;
  JobReport other = blank;
  other.verify.blank = false;
  JobReport written_then_stopped = Ended(StationTask::kLoad, JobEnding::kStopped);
  // Without this flag the same task and ending expect "Stopped as asked before anything was
  // written".
  written_then_stopped.changed = true;
  JobReport check_failure = Ended(StationTask::kLoad, JobEnding::kFailed);
  // Both this text and the next failure's end in "Check failure!", and both reports leave
  // `changed` unset, yet they expect different lines: matching on the ending of the text alone
  // would mix them up.
  check_failure.told = " Check failure!";
  // A failure whose last text is the one every job tells in its loader gets the failure's line.
  // An update that failed while it read the device first wrote nothing; after it wrote, the
  // device's text is explained.
  JobReport failed_reading = Ended(StationTask::kLoad, JobEnding::kFailed);
  failed_reading.told = "SPIR Check failure!";
  JobReport failed_reading_back = failed_reading;
  failed_reading_back.changed = true;
  JobReport failed_in_loader = Ended(StationTask::kVerify, JobEnding::kFailed);
  failed_in_loader.told = messages::kLeaveLoadingMode;
  // A null `chinese` means the exact translation is not pinned in that row; the loop then asks
  // only that it differ from the English.
  const struct {
    const char* name;
    JobReport report;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"written, in the loader", Ended(StationTask::kLoad, JobEnding::kDone),
       "The list is written. Press the device's button twice to start using it.",
       "列表已写入。连按两下设备上的按钮，即可开始使用。"},
      {"written, direct", Ended(StationTask::kLoad, JobEnding::kDone, DiscoveryResult::FoundDirect),
       "The list is written. The device is ready to use.", "列表已写入。设备可以使用了。"},
      {"held it already", Ended(StationTask::kLoad, JobEnding::kSkipped),
       "The device holds this list already, so nothing was written. Press its button twice to "
       "start using it again.",
       "设备中已是此列表，因此没有写入任何内容。连按两下设备上的按钮，即可重新使用设备。"},
      {"verify: the same", Ended(StationTask::kVerify, JobEnding::kDone),
       "The device holds this list. Press its button twice to start using it again.",
       "设备中已是此列表。连按两下设备上的按钮，即可重新使用设备。"},
      {"verify: blank", blank, "The device holds no list. Load it to write this one.",
       "设备中没有列表。请加载，写入此列表。"},
      {"verify: another list", other, "The device holds another list. Load it to write this one.",
       "设备中是另一个列表。请加载，写入此列表。"},
      {"erased", Ended(StationTask::kErase, JobEnding::kDone),
       "The device is erased and holds no list now. Load a list into it before it is used.",
       "设备已清除，现在没有任何列表。使用前请先加载列表。"},
      {"stopped before writing", Ended(StationTask::kLoad, JobEnding::kStopped),
       "Stopped as asked before anything was written: the device holds what it held.",
       "已按要求在写入任何内容之前停止：设备保持原样。"},
      {"stopped while writing", written_then_stopped,
       "Stopped as asked while the device was being written: it holds no complete list. Load it "
       "again before it is used.",
       "已按要求在写入设备时停止：设备中没有完整的列表。使用前请重新加载。"},
      {"a failure the device's text explains", check_failure,
       "What the device holds is not what was written to it. Load it again; if this happens "
       "again, the device may be faulty.",
       nullptr},
      {"a failure while only reading", failed_reading,
       "The device failed while its list was being read, before anything was written: it holds "
       "what it held. Check the cable, then start again.",
       "读取设备中的列表时出错，尚未写入任何内容：设备保持原样。请检查数据线，然后重新开始。"},
      {"a failure reading back what was written", failed_reading_back,
       "The device did not send back what was written to it. Check the cable and load it again.",
       nullptr},
      {"a failure told no better", failed_in_loader,
       "The job failed before anything was written: the log tells why. Check the cable, then "
       "start again.",
       "任务在写入任何内容之前失败，原因见日志。请检查数据线，然后重新开始。"},
      {"no device", Ended(StationTask::kLoad, JobEnding::kNoDevice),
       "The device was not found. Check that it is plugged in, then start again.",
       "没有找到设备。请检查设备是否已插好，然后重新开始。"},
      {"left alone on the record", Ended(StationTask::kLoad, JobEnding::kRecorded),
       "The station's record says the device holds this list already, so it was left alone.",
       "工作站的记录表明设备中已是此列表，因此没有动它。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Wrapped in std::string so that the characters are compared, not two pointers.
    EXPECT_EQ(std::string(EndingWords(c.report).text), c.english);
    if (c.chinese != nullptr) {
      EXPECT_EQ(Chinese(c.report), c.chinese);
    } else {
      EXPECT_NE(Chinese(c.report), c.english);  // translated, wherever its words come from
    }
  }
}

// Every ending of every task has a line, and a Chinese one.
TEST(EndingWords, NoEndingIsLeftUntranslated) {
  for (const StationTask task :
       {StationTask::kLoad, StationTask::kVerify, StationTask::kErase, StationTask::kRead}) {
    // Walks the endings by number, so kRecorded has to stay the last enumerator: one added after
    // it would not be reached here.
    for (int e = 0; e <= static_cast<int>(JobEnding::kRecorded); ++e) {
      // Both values are tried for each task and ending, even in pairs the table above does not
      // list.
      for (const bool changed : {false, true}) {
        JobReport report = Ended(task, static_cast<JobEnding>(e));
        report.changed = changed;
        const TranslatableText plain = EndingWords(report);
        // ASSERT, not EXPECT: the next check builds a std::string from this pointer, which must
        // not be null.
        ASSERT_NE(plain.text, nullptr);
        // Text equal to the English counts as untranslated; the line is printed so that a failure
        // names what lacks a translation.
        EXPECT_NE(Chinese(report), std::string(plain.text)) << plain.text;
      }
    }
  }
}

TEST(Language, TheEnvironmentChoosesAsGettextDoes) {
  const struct {
    const char* language;
    const char* lc_all;
    const char* lang;
    const char* code;
  } cases[] = {
      {"", "", "zh_CN.UTF-8", "zh_CN"},
      {"", "zh_CN.GB18030", "en_GB.UTF-8", "zh_CN"},  // LC_ALL before LANG
      {"zh_CN:en", "", "en_US.UTF-8", "zh_CN"},       // LANGUAGE's list first
      {"en:zh_CN", "", "zh_CN.UTF-8", "en"},
      {"zh_CN", "", "C", "en"},  // LANGUAGE counts for nothing under the C locale
      {"", "", "zh_TW.UTF-8", "en"},
      {"", "", "", "en"},
      {"zh_CN", "", "", "en"},  // no locale set: the C locale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "|" + c.lc_all + "|" + c.lang);
    // The final 1 overwrites, so neither the previous row's value nor one inherited from the shell
    // survives.
    setenv("LANGUAGE", c.language, 1);
    setenv("LC_ALL", c.lc_all, 1);
    // LC_MESSAGES ranks between LC_ALL and LANG; one inherited from the shell would decide the
    // rows meant to be settled by LANG.
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(cli::Language::FromEnvironment().code(), c.code);
  }
  // The environment belongs to the whole process, so the last row's values would otherwise reach
  // tests run after this one.
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

TEST(Language, FillPutsTheArgumentsInTheirPlaces) {
  // Places count from 1 and may come in any order: %2 takes "2", %1 takes "3". The last % has no
  // digit after it and stays as written.
  EXPECT_EQ(cli::Fill("%2 of %1, 100%", {"3", "2"}), "2 of 3, 100%");
  EXPECT_EQ(cli::Fill("%1%3", {"a"}), "a%3");  // a place with no argument stays as it is
}

}  // namespace
}  // namespace quorvane

// The plain line of a job's end: what happened to its device and what to do next, in one or two
// sentences for the person at the controls, chosen from how the job ended (never from a text
// every job tells). The one table the command line, its JSON and records, and the station
// window take their plain words from.
//
//   const TranslatableText plain = EndingWords(report);
//   record["plain"] = plain.text;                                  // English, as records keep it
//   QCoreApplication::translate(plain.context, plain.text);       // the window's language
#pragma once

#include <string_view>

#include "workflows/job_report.h"

namespace quorvane {

// A text for translation: its context and its English words, as the window's translations and
// the command line's catalogue look it up.
struct TranslatableText {
  const char* context;
  const char* text;
};

// The plain words of `report`'s ending, never null. A failure that the protocol's terse text
// explains keeps those words (PlainWords); every other ending has its own, in the context
// "EndingWords".
TranslatableText EndingWords(const JobReport& report);

// Whether `text` is one every job tells on its way (the restart's text command, the loading
// mode's reminder): it says nothing of how the job ended.
bool SaysNothingOfTheEnding(std::string_view text);

}  // namespace quorvane

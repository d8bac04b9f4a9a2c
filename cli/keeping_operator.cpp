/*
 * Keeps what a job tells while passing each call on to the wrapped operator, and later turns the
 * kept entries into JSON. LogJson gives them in stored order, and PlainJson picks the one that
 * tells how the job ended. Texts are stored as told, and converted from the code page only when
 * the JSON is made.
 */
#include "cli/keeping_operator.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "base/local_time.h"
#include "cli/json_output.h"
#include "workflows/plain_words.h"

namespace quorvane::cli {

namespace {

std::string Stamp(const LocalTime& now) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", now.year, now.month,
                now.day, now.hour, now.minute, now.second, now.millisecond);
  return text;
}

}  // namespace

std::string NowStamp() {
  return Stamp(NowLocal());
}

void KeepingOperator::AppendLog(std::string_view text) {
  // Stored before it is passed on, so the time is that of the telling even if the inner call
  // returns late.
  entries_.push_back({NowStamp(), std::string(text), false});
  inner_.AppendLog(text);
}

void KeepingOperator::ShowMessage(std::string_view text) {
  entries_.push_back({NowStamp(), std::string(text), true});
  inner_.ShowMessage(text);
}

void KeepingOperator::SetLamp(Lamp lamp) {
  lamp_ = lamp;
  inner_.SetLamp(lamp);
}

nlohmann::json LogJson(const KeepingOperator& op) {
  nlohmann::json log = nlohmann::json::array();
  for (const auto& entry : op.entries()) {
    std::string_view text = entry.text;
    if (text.ends_with("\r\n")) text.remove_suffix(2);  // a line end, not part of the text
    nlohmann::json item = {{"time", entry.time}, {"text", JsonText(text)}};
    if (entry.message) item["message"] = true;
    log.push_back(std::move(item));
  }
  return log;
}

nlohmann::json PlainJson(const KeepingOperator& op) {
  const auto& entries = op.entries();
  // Searched from the back: with log A, message B, log C, the choice is B, although C came later.
  const auto ending =
      std::find_if(entries.rbegin(), entries.rend(),
                   [](const KeepingOperator::Entry& entry) { return entry.message; });
  const KeepingOperator::Entry* told = ending != entries.rend() ? &*ending
                                       : entries.empty()        ? nullptr
                                                                : &entries.back();
  if (told == nullptr) return nullptr;
  // The lookup gets the text with its line end still on; only the fallback below trims and
  // converts it.
  if (const char* plain = PlainWords(told->text)) return plain;
  std::string_view text = told->text;
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  return JsonText(text);
}

}  // namespace quorvane::cli

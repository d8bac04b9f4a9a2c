#include "cli/console_operator.h"

#include "base/local_time.h"
#include "base/translatable.h"
#include "cli/terminal_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/os.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "workflows/job_texts.h"
#include "workflows/plain_words.h"

namespace quorvane::cli {

std::string TimeOfDay() {
  const LocalTime now = NowLocal();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", now.hour, now.minute, now.second,
                now.millisecond);
  return text;
}

bool IsTerminal(std::FILE* out) {
  return os::IsTerminal(out);
}

ConsoleOperator::Style JobStyle(std::FILE* out, const Language& language) {
  ConsoleOperator::Style style;
  style.language = language;
  style.timestamps = true;
  style.progress_bar = IsTerminal(out);
  return style;
}

// Finish comes first, so that the lamp line does not land behind an open progress bar.
Outcome FinishJob(ConsoleOperator& op, std::FILE* out, bool done) {
  op.Finish();
  std::fprintf(out, "Lamp: %s\n", LampWords(op.lamp()));
  return done ? Outcome::kSuccess : Outcome::kFailure;
}

void WriteLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  // A text that brings its own CR LF gets no second line end.
  if (!text.ends_with("\r\n")) std::fputc('\n', out);
}

std::string ShownText(std::string_view text, const Language& language) {
  const auto own = language.code() == "en" ? std::nullopt : RecogniseOwnText(text);
  if (!own) return ForTerminal(text);
  std::vector<std::string> values;
  for (const std::string& value : own->values) values.push_back(ShownText(value, language));
  return Fill(language.Translate("JobTexts", own->form), values);
}

void WriteTold(std::FILE* out, std::string_view text, std::size_t lead, const Language& language) {
  // On a terminal broken between words to its width; elsewhere one line, as logs keep it, with
  // the CR LF a text brings.
  const bool terminal = IsTerminal(out);
  const std::size_t width = terminal ? TerminalWidth(out) - 1 : 0;
  if (terminal) {
    const bool line_end = text.ends_with("\r\n");
    std::string shown = ShownText(line_end ? text.substr(0, text.size() - 2) : text, language);
    shown = WrapLine(shown, width > lead ? width - lead : 1, width, "  ");
    WriteLine(out, line_end ? shown + "\r\n" : shown);
  } else {
    WriteLine(out, ShownText(text, language));
  }
  if (const char* plain = PlainWords(text))
    WritePlain(out, language.Translate("PlainWords", plain));
}

void WriteWrapped(std::FILE* out, std::string_view lead, std::string_view text,
                  std::string_view indent) {
  const std::string line = IsTerminal(out) ? WrapAfter(lead, text, TerminalWidth(out) - 1, indent)
                                           : std::string(lead) + std::string(text);
  std::fprintf(out, "%s\n", line.c_str());
}

void WritePlain(std::FILE* out, std::string_view plain) {
  if (IsTerminal(out)) {
    std::fprintf(out, "%s\n", WrapIndented(plain, TerminalWidth(out) - 1, "  ").c_str());
  } else {
    std::fprintf(out, "  %.*s\n", static_cast<int>(plain.size()), plain.data());
  }
}

// True when the tens have changed since the last call: 27 then 29 both give 2, so the second is
// not told; 30 is. A fall, as from 100 to 0, counts as a change too.
bool TenthSteps::Tell(int percent) {
  const int tenth = percent / 10;
  if (tenth == last_) return false;
  last_ = tenth;
  return true;
}

std::string ProgressLine(int percent, const Language& language) {
  return Fill(language.Translate("Cli", QUORVANE_TRANSLATABLE("Cli", "Progress: %1")),
              {PercentText(percent)});
}

std::string LampLine(Lamp lamp, const Language& language) {
  return Fill(language.Translate("Cli", QUORVANE_TRANSLATABLE("Cli", "Lamp: %1")),
              {language.Translate("Cli", LampWords(lamp))});
}

const char* LampWords(Lamp lamp) {
  return LampTexts(lamp).words;
}

void ConsoleOperator::ClearBar() {
  if (!bar_.empty()) std::fputs("\r\033[K", out_);
  bar_.clear();
}

std::string SizeText(double bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024 * 1024));
  }
  return text;
}

void ConsoleOperator::Finish() {
  if (!bar_.empty()) std::fputc('\n', out_);
  bar_.clear();
  // A walk that stopped short of 100 % gets no figures, nor does one whose total is unknown or
  // zero.
  const std::uint64_t total = total_ && percent_ >= 100 ? total_() : 0;
  if (total > 0) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(out_, "%s %s in %.1f s, %s/s\n", verb_,
                 SizeText(static_cast<double>(total)).c_str(), seconds,
                 SizeText(static_cast<double>(total) / std::max(seconds, 0.001)).c_str());
  }
  // The -1 makes the next SetProgress start the clock afresh.
  percent_ = -1;
  tenths_ = {};
  std::fflush(out_);
}

void ConsoleOperator::AppendLog(std::string_view text) {
  ClearBar();
  std::size_t lead = 0;
  if (style_.timestamps) lead += std::fprintf(out_, "[%s] ", TimeOfDay().c_str());
  WriteTold(out_, text, lead, style_.language);
  std::fflush(out_);
}

void ConsoleOperator::ShowMessage(std::string_view text) {
  ClearBar();
  std::size_t lead = 0;
  if (style_.timestamps) lead += std::fprintf(out_, "[%s] ", TimeOfDay().c_str());
  lead += std::fprintf(out_, "[message] ");
  WriteTold(out_, text, lead, style_.language);
  std::fflush(out_);
}

void ConsoleOperator::SetProgress(int percent) {
  const std::string text = PercentText(percent);
  const auto now = std::chrono::steady_clock::now();
  // A walk starts at 0 %; a second walk (a load after its comparison) starts the clock again.
  if (percent_ < 0 || percent < percent_) started_ = now;
  percent_ = percent;
  if (!style_.progress_bar) {
    if (!tenths_.Tell(percent)) return;
    std::fprintf(out_, "%s\n", ProgressLine(percent, style_.language).c_str());
    std::fflush(out_);
    return;
  }
  bar_ = text;
  // The figures after the bar, fewer where the terminal is narrow.
  std::vector<std::string> figures;
  char part[64];
  std::snprintf(part, sizeof part, "%4s", bar_.c_str());
  figures.emplace_back(part);
  if (const std::uint64_t total = total_ ? total_() : 0; total > 0) {
    const double done = static_cast<double>(total) * percent / 100;
    figures.push_back(SizeText(done) + " of " + SizeText(static_cast<double>(total)));
    const double seconds = std::chrono::duration<double>(now - started_).count();
    if (seconds > 0.2 && done > 0) {
      const double rate = done / seconds;
      figures.push_back(SizeText(rate) + "/s");
      if (percent < 100) {
        const auto left = static_cast<long long>((static_cast<double>(total) - done) / rate);
        std::snprintf(part, sizeof part, "%lld:%02lld left", left / 60, left % 60);
        figures.emplace_back(part);
      }
    }
  }
  const std::size_t width = TerminalWidth(out_) - 1;  // one short, so that nothing wraps
  constexpr std::size_t kLeastBar = 10;
  std::string tail;
  for (;;) {
    tail.clear();
    for (const std::string& figure : figures) tail += (tail.empty() ? " " : "  ") + figure;
    if (figures.size() == 1 || tail.size() + 2 + kLeastBar <= width) break;
    figures.pop_back();
  }
  const std::size_t bar =
      std::min<std::size_t>(40, width > tail.size() + 2 ? width - tail.size() - 2 : 0);
  const auto filled = static_cast<std::size_t>(percent) * bar / 100;
  std::fprintf(out_, "\r\033[K[%s%s]%s", std::string(std::min(filled, bar), '#').c_str(),
               std::string(bar - std::min(filled, bar), ' ').c_str(), tail.c_str());
  std::fflush(out_);
}

}  // namespace quorvane::cli

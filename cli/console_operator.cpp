#include "cli/console_operator.h"

#include "base/local_time.h"
#include "cli/terminal_text.h"

#include <cstdlib>

#include "cli/command.h"

#ifdef _WIN32
#include <io.h>
#define QUORVANE_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define QUORVANE_ISATTY(fd) isatty(fd)
#endif

namespace quorvane::cli {

std::string TimeOfDay() {
  const LocalTime now = NowLocal();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", now.hour, now.minute, now.second,
                now.millisecond);
  return text;
}

bool IsTerminal(std::FILE* out) {
  return QUORVANE_ISATTY(fileno(out)) != 0;
}

ConsoleOperator::Style JobStyle(std::FILE* out) {
  ConsoleOperator::Style style;
  style.timestamps = true;
  style.progress_bar = IsTerminal(out);
  return style;
}

Outcome FinishJob(ConsoleOperator& op, std::FILE* out, bool done) {
  op.Finish();
  std::fprintf(out, "Lamp: %s\n", LampWords(op.lamp()));
  return done ? Outcome::kSuccess : Outcome::kFailure;
}

void WriteLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (!text.ends_with("\r\n")) std::fputc('\n', out);
}

const char* LampWords(Lamp lamp) {
  switch (lamp) {
    case Lamp::Failure:
      return "red (failed)";
    case Lamp::Success:
      return "green (done)";
    case Lamp::Busy:
      break;
  }
  return "yellow (busy)";
}

void ConsoleOperator::ClearBar() {
  if (!bar_.empty()) std::fputs("\r\033[K", out_);
  bar_.clear();
}

void ConsoleOperator::Finish() {
  if (!bar_.empty()) std::fputc('\n', out_);
  bar_.clear();
  std::fflush(out_);
}

void ConsoleOperator::AppendLog(std::string_view text) {
  ClearBar();
  if (style_.timestamps) std::fprintf(out_, "[%s] ", TimeOfDay().c_str());
  WriteLine(out_, ForTerminal(text));
  std::fflush(out_);
}

void ConsoleOperator::ShowMessage(std::string_view text) {
  ClearBar();
  if (style_.timestamps) std::fprintf(out_, "[%s] ", TimeOfDay().c_str());
  std::fputs("[message] ", out_);
  WriteLine(out_, ForTerminal(text));
  std::fflush(out_);
}

void ConsoleOperator::SetProgressText(std::string_view text) {
  if (!style_.progress_bar) {
    std::fprintf(out_, "Progress: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out_);
    return;
  }
  bar_ = std::string(text);
  const int percent = std::atoi(bar_.c_str());
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::fprintf(out_, "\r[%s%s] %4s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), bar_.c_str());
  std::fflush(out_);
}

}  // namespace quorvane::cli

/*
 * Merges the texts, lamps and percentages of several jobs into one output. A job talks to its
 * DeviceOperator, which passes the call on with the device's Row, and LiveText turns that row into
 * a live line. One mutex guards the rows, the drawn count and the writing, so lines from different
 * threads do not mix. With live lines on the screen, a text is printed by erasing them, writing it
 * and drawing them again underneath.
 */
#include "cli/station_console.h"

#include <algorithm>
#include <cstdlib>

#include "cli/console_operator.h"
#include "cli/json_output.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {

// A job's operator: everything goes to the shared console under the device's row.
class StationConsole::DeviceOperator : public Operator {
 public:
  DeviceOperator(StationConsole& console, Row& row, std::string path)
      : console_(console), row_(row), path_(std::move(path)) {}

  void AppendLog(std::string_view text) override { console_.Log(row_, text, false); }
  void ShowMessage(std::string_view text) override { console_.Log(row_, text, true); }
  void SetLamp(quorvane::Lamp lamp) override { console_.Lamp(row_, lamp); }
  void SetProgress(int percent) override { console_.Progress(row_, percent); }
  std::string ReadPath() override { return path_; }
  void EnableCommand(Command) override {}

 private:
  StationConsole& console_;
  Row& row_;
  std::string path_;
};

StationConsole::StationConsole(Console& console, Style style) : console_(console), style_(style) {}

StationConsole::~StationConsole() {
  Finish();
}

Operator& StationConsole::AddDevice(const std::string& name, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto row = std::make_unique<Row>();
  row->name = name;
  row->started = std::chrono::steady_clock::now();
  // The operator keeps a reference to its Row. Rows are held by unique_ptr and never removed, so
  // it stays good when rows_ grows.
  row->op = std::make_unique<DeviceOperator>(*this, *row, path);
  Operator& op = *row->op;
  EraseLiveLocked();
  rows_.push_back(std::move(row));
  DrawLiveLocked();
  return op;
}

void StationConsole::SetState(const std::string& name, std::string word) {
  std::lock_guard lock(mutex_);
  for (auto& row : rows_) {
    if (row->name == name) row->state = word;
  }
  EraseLiveLocked();
  DrawLiveLocked();
}

void StationConsole::Line(std::string_view text, const std::string& name) {
  if (style_.json) return;
  std::lock_guard lock(mutex_);
  EraseLiveLocked();
  std::string line = "[" + TimeOfDay() + "] ";
  if (!name.empty()) line += NameForTerminal(name) + ": ";
  std::fputs(line.c_str(), console_.out);
  // Broken between words on a terminal, as the jobs' log lines are; these lines are the
  // station's own, already in the terminal's encoding.
  if (IsTerminal(console_.out)) {
    // On 80 columns width is 79: a lead of 20 leaves 59 for the first line, and further lines may
    // fill 79, indent included. A lead as wide as the line leaves 1, so the text breaks at its
    // first blank.
    const std::size_t width = TerminalWidth(console_.out) - 1;
    const std::size_t lead = Columns(line);
    WriteLine(console_.out, WrapLine(text, width > lead ? width - lead : 1, width, "  "));
  } else {
    WriteLine(console_.out, text);
  }
  DrawLiveLocked();
  std::fflush(console_.out);
}

void StationConsole::Json(const nlohmann::json& document) {
  std::lock_guard lock(mutex_);
  // Live lines are not erased here; StationOutput asks for them only without json.
  PrintJsonLine(console_, document);
}

void StationConsole::Finish() {
  std::lock_guard lock(mutex_);
  // The destructor calls this again after an explicit Finish; the second call does nothing.
  if (finished_) return;
  finished_ = true;
  drawn_ = 0;  // what is drawn stays
  std::fflush(console_.out);
}

void StationConsole::Log(Row& row, std::string_view text, bool message) {
  if (style_.json) return;
  std::lock_guard lock(mutex_);
  EraseLiveLocked();
  const std::string lead =
      "[" + TimeOfDay() + "] " + NameForTerminal(row.name) + ": " + (message ? "[message] " : "");
  std::fputs(lead.c_str(), console_.out);
  WriteTold(console_.out, text, Columns(lead), console_.language);
  DrawLiveLocked();
  std::fflush(console_.out);
}

void StationConsole::Progress(Row& row, int percent) {
  std::lock_guard lock(mutex_);
  row.percent = percent;
  // Live mode redraws at every call; otherwise a percentage for which Tell returns false is stored
  // but not printed.
  if (!style_.live && !row.tenths.Tell(percent)) return;
  if (style_.json) {
    if (style_.progress_json) {
      PrintJsonLine(console_, {{"event", "progress"}, {"name", row.name}, {"percent", percent}});
    }
    return;
  }
  if (style_.live) {
    EraseLiveLocked();
    DrawLiveLocked();
  } else {
    std::fprintf(console_.out, "%s: %s\n", NameForTerminal(row.name).c_str(),
                 ProgressLine(percent, console_.language).c_str());
  }
  std::fflush(console_.out);
}

void StationConsole::Lamp(Row& row, quorvane::Lamp lamp) {
  std::lock_guard lock(mutex_);
  switch (lamp) {
    case quorvane::Lamp::Busy:
      row.state = "Working";
      // Busy starts a phase afresh: the time left is reckoned from now, -1 hides the percentage
      // until the next Progress, and the tenths begin anew.
      row.started = std::chrono::steady_clock::now();
      row.percent = -1;
      row.tenths = {};
      break;
    case quorvane::Lamp::Success:
      row.state = "Done";
      break;
    case quorvane::Lamp::Failure:
      row.state = "Failed";
      break;
  }
  if (style_.live) {
    EraseLiveLocked();
    DrawLiveLocked();
  }
}

// The caller holds mutex_, here and in DrawLiveLocked; a std::mutex cannot be locked twice by one
// thread. With nothing drawn it must return, since terminals take a cursor-up of 0 as 1 and a log
// line would be cleared.
void StationConsole::EraseLiveLocked() {
  if (!style_.live || drawn_ == 0) return;
  // Up to the first live line, and everything below cleared.
  std::fprintf(console_.out, "\r\033[%zuA\033[J", drawn_);
  drawn_ = 0;
}

void StationConsole::DrawLiveLocked() {
  if (!style_.live || finished_) return;
  const std::size_t width = TerminalWidth(console_.out);
  for (const auto& row : rows_) {
    std::string text = LiveText(*row);
    // One column short of the width, so that no line wraps.
    if (width > 1 && text.size() > width - 1) text.resize(width - 1);
    std::fprintf(console_.out, "%s\n", text.c_str());
  }
  // One screen line per row: EraseLiveLocked moves up by this number.
  drawn_ = rows_.size();
}

std::string StationConsole::LiveText(const Row& row) const {
  std::string name = NameForTerminal(row.name);
  if (name.size() < 12) name.resize(12, ' ');
  std::string state = row.state;
  if (state.size() < 8) state.resize(8, ' ');
  std::string text = name + " " + state;
  // Figures show only under the state the Busy lamp sets, so they vanish once the state changes,
  // though percent keeps its value.
  if (row.state == "Working" && row.percent >= 0) {
    char figures[48];
    std::snprintf(figures, sizeof figures, " %3d%%", row.percent);
    text += figures;
    if (row.percent > 0 && row.percent < 100) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now() - row.started)
                               .count();
      // 30 seconds at 25 % give 30 * 75 / 25 = 90, shown as 1:30. The check above keeps 0 out of
      // the division. Minutes run past 59: 3700 seconds read 61:40.
      const long long left = elapsed * (100 - row.percent) / row.percent;
      std::snprintf(figures, sizeof figures, "  %lld:%02lld left", left / 60, left % 60);
      text += figures;
    }
  }
  return text;
}

}  // namespace quorvane::cli

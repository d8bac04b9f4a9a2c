// The command line's operator for one job: every text after its time, the percentage as a bar on
// a terminal or as lines elsewhere, and the words of a job's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/operator.h"
#include "cli/command.h"

namespace quorvane::cli {

// Off a terminal a walk's percentage is told as a line at most once a tenth: the first
// percentage of each tenth (0 %, 10 %, ... 100 %). A walk that starts again (a load after its
// comparison) is told again from its start.
class TenthSteps {
 public:
  // True when `percent` is the first of its tenth since the last one told.
  bool Tell(int percent);

 private:
  int last_ = -1;  // the tenth told last; -1 before a walk
};

// Tells the operator's texts on a terminal: each log text on its own line (a text that ends in
// its own CR LF keeps it as its line end), message boxes marked as such, the percentage as a
// bar on a terminal or as plain lines otherwise.
class ConsoleOperator : public Operator {
 public:
  struct Style {
    bool timestamps = false;    // each log text after its local time
    bool progress_bar = false;  // draw the percentage as a bar on one line
    Language language;          // what plain words are printed in
  };
  // How many bytes a walk's 100 % stands for, asked when the percentage moves; with it the bar
  // shows the bytes, the rate and the time left, and the job ends with a summary line.
  using TotalBytes = std::function<std::uint64_t()>;

  explicit ConsoleOperator(std::FILE* out) : ConsoleOperator(out, Style{}) {}
  ConsoleOperator(std::FILE* out, Style style, std::string path = {})
      : out_(out), style_(style), path_(std::move(path)) {}

  void AppendLog(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  void SetLamp(Lamp lamp) override { lamp_ = lamp; }
  void SetProgress(int percent) override;
  std::string ReadPath() override { return path_; }
  void EnableCommand(Command) override {}

  Lamp lamp() const { return lamp_; }
  void SetTotal(TotalBytes total) { total_ = std::move(total); }
  // The verb of the summary line: "wrote" (the default), "read" or "updated".
  void SetVerb(const char* verb) { verb_ = verb; }
  // Ends a bar line that is still open, then tells the summary: "wrote 437 KB in 24 s, 18 KB/s".
  void Finish();

 private:
  void ClearBar();

  std::FILE* out_;
  Style style_;
  std::string path_;
  Lamp lamp_ = Lamp::Success;
  std::string bar_;  // the percentage shown on the bar line, empty when none is drawn
  TotalBytes total_;
  const char* verb_ = "wrote";
  int percent_ = -1;  // the last percentage; -1: none yet
  TenthSteps tenths_;
  std::chrono::steady_clock::time_point started_;
};

// A number of bytes for a person: "812 B", "4.2 KB", "1.3 MB".
std::string SizeText(double bytes);

// How a device job tells its progress: times on every line, a bar on a terminal.
ConsoleOperator::Style JobStyle(std::FILE* out, const Language& language);

// Ends a device job's output with the lamp's colour; success when `done`.
Outcome FinishJob(ConsoleOperator& op, std::FILE* out, bool done);

// A text a job told, for a terminal in `language`: the program's own texts translated (what
// varies in them shown the same way), the device protocol's and the list checks' as they are.
std::string ShownText(std::string_view text, const Language& language);

// Writes `text` and a line end unless the text brings its own.
void WriteLine(std::FILE* out, std::string_view text);
// The line of a text the operator is told, as WriteLine, then, indented on the next line, what
// it means in plain words where the text alone is terse (PlainWords). On a terminal both are
// broken between words to its width, the text's first line after the `lead` columns already
// written on it (its time, say).
void WriteTold(std::FILE* out, std::string_view text, std::size_t lead, const Language& language);

// `lead` and `text` as one line; on a terminal broken between words to its width, the lines
// after the first starting with `indent`.
void WriteWrapped(std::FILE* out, std::string_view lead, std::string_view text,
                  std::string_view indent = "  ");

// Plain words, indented on a line of their own; on a terminal broken between words to its width.
void WritePlain(std::FILE* out, std::string_view plain);

// The local time of day, as log lines start with it: "17:31:02.123".
std::string TimeOfDay();

// Whether `out` is a terminal.
bool IsTerminal(std::FILE* out);

// The lamp's colour in words.
const char* LampWords(Lamp lamp);

// "Progress: 40%", in `language`: the percentage off a terminal.
std::string ProgressLine(int percent, const Language& language);

// "Lamp: green (done)", in `language`.
std::string LampLine(Lamp lamp, const Language& language);

}  // namespace quorvane::cli

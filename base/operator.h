// The operator: the one narrow way conversion, device code and workflows reach a person (log
// line, message box, lamp, percentage, list path, command given back).
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The status lamp: red after a failure, green after success, yellow while busy.
enum class Lamp : int { Failure = 1, Success = 2, Busy = 3 };

// The two device commands, which a job gives back to the operator when it ends.
enum class Command { kLoadFile, kDeleteData };

// The one way conversion, device code and workflows reach the person at the controls.
// The window, the command line and the tests each implement it. Texts are 8-bit, in the
// program's code page, and go out exactly as given. Every call returns once the operator's
// side has handled it.
class Operator {
 public:
  virtual ~Operator() = default;

  // Adds one entry to the event log.
  virtual void AppendLog(std::string_view text) = 0;

  // Shows a message that the operator must acknowledge; returns once it has been.
  virtual void ShowMessage(std::string_view text) = 0;

  // Switches the status lamp.
  virtual void SetLamp(Lamp lamp) = 0;

  // Tells how far the job is, from 0 to 100; shown as "57%" (PercentText).
  virtual void SetProgress(int percent) = 0;

  // The barcode list path the operator has entered.
  virtual std::string ReadPath() = 0;

  // Gives a command back to the operator once its job has ended.
  virtual void EnableCommand(Command command) = 0;
};

// The percentage label's text: "57%".
inline std::string PercentText(int percent) {
  return std::to_string(percent) + "%";
}

}  // namespace quorvane

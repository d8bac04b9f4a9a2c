#pragma once

#include <string_view>

namespace quorvane {

// The one way conversion, device code and workflows reach the person at the controls.
// The window, the command line and the tests each implement it. Texts are 8-bit, in the
// program's code page, and go out exactly as given.
class Operator {
 public:
  virtual ~Operator() = default;

  // Adds one entry to the event log.
  virtual void AppendLog(std::string_view text) = 0;

  // Shows a message that the operator must acknowledge; returns once it has been.
  virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace quorvane

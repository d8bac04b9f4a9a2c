#pragma once

#include <cstdio>
#include <string_view>

#include "base/operator.h"

namespace quorvane::cli {

// Tells the operator's texts on a terminal: each log text on its own line. A text that ends in
// its own CR LF keeps it as its line end.
class ConsoleOperator : public Operator {
 public:
  explicit ConsoleOperator(std::FILE* out) : out_(out) {}
  void AppendLog(std::string_view text) override;
  // A terminal has no box to click: the message is printed, marked as one.
  void ShowMessage(std::string_view text) override;

 private:
  std::FILE* out_;
};

// Writes `text` and a line end unless the text brings its own.
void WriteLine(std::FILE* out, std::string_view text);

}  // namespace quorvane::cli

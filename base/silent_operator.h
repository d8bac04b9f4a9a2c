// An operator who is told nothing.
#pragma once

#include <string>

#include "base/operator.h"

namespace quorvane {

// An operator who is told nothing: for benchmarks, fuzzing and output that is not text.
class SilentOperator : public Operator {
 public:
  void AppendLog(std::string_view) override {}
  void ShowMessage(std::string_view) override {}
  void SetLamp(Lamp) override {}
  void SetProgress(int) override {}
  std::string ReadPath() override { return path; }
  void EnableCommand(Command) override {}

  std::string path;  // what ReadPath answers
};

}  // namespace quorvane

#pragma once

#include "base/operator.h"

namespace quorvane {

// An operator who is told nothing: for benchmarks and fuzzing.
class SilentOperator : public Operator {
 public:
  void AppendLog(std::string_view) override {}
  void ShowMessage(std::string_view) override {}
  void SetLamp(Lamp) override {}
  void SetProgressText(std::string_view) override {}
  std::string ReadPath() override { return {}; }
  void EnableCommand(Command) override {}
};

}  // namespace quorvane

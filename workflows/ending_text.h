// The text a job or a conversion ended on: an operator that tells another everything and keeps
// its last message, else its last log text (in the code page). What plain words are looked up
// by (JobReport::told), and the words of a refused delivery.
//
//   EndingText kept(op);
//   LoadImageWorker(state, image, kept);
//   report.told = kept.told();
#pragma once

#include <string>
#include <string_view>

#include "base/operator.h"

namespace quorvane {

class EndingText : public Operator {
 public:
  explicit EndingText(Operator& op) : op_(op) {}
  void AppendLog(std::string_view text) override {
    if (!message_) told_ = text;
    op_.AppendLog(text);
  }
  void ShowMessage(std::string_view text) override {
    told_ = text;
    message_ = true;
    op_.ShowMessage(text);
  }
  void SetLamp(Lamp lamp) override { op_.SetLamp(lamp); }
  void SetProgress(int percent) override { op_.SetProgress(percent); }
  std::string ReadPath() override { return op_.ReadPath(); }
  void EnableCommand(Command command) override { op_.EnableCommand(command); }

  // Its last message, else its last log text; empty where it told none.
  const std::string& told() const { return told_; }

 private:
  Operator& op_;
  std::string told_;
  bool message_ = false;  // a message was told: a later log text does not take its place
};

}  // namespace quorvane

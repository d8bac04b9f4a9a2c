// A job's texts as the command line keeps them: every log text and message with its local
// time, and its last lamp, for the JSON documents and the records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/operator.h"

namespace quorvane::cli {

// Keeps every log text and message of a job with its local time, and its last lamp, while the
// operator it wraps tells them as usual.
class KeepingOperator : public Operator {
 public:
  struct Entry {
    std::string time;  // "2026-12-15T17:31:02.123"
    std::string text;  // as told, in the program's code page
    bool message = false;
  };

  explicit KeepingOperator(Operator& inner) : inner_(inner) {}

  void AppendLog(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  void SetLamp(Lamp lamp) override;
  void SetProgress(int percent) override { inner_.SetProgress(percent); }
  std::string ReadPath() override { return inner_.ReadPath(); }
  void EnableCommand(Command command) override { inner_.EnableCommand(command); }

  const std::vector<Entry>& entries() const { return entries_; }
  // Keeps entries told before this operator took over (the list's conversion, once for several
  // devices), without telling them again.
  void Keep(const std::vector<Entry>& earlier) {
    entries_.insert(entries_.begin(), earlier.begin(), earlier.end());
  }
  Lamp lamp() const { return lamp_; }

 private:
  Operator& inner_;
  std::vector<Entry> entries_;
  Lamp lamp_ = Lamp::Success;
};

// The kept entries as a JSON array of {"time", "text"} (and "message": true for a box).
nlohmann::json LogJson(const KeepingOperator& op);

// What ended a job that did not end ok, for a person: the plain words (PlainWords) of its last
// message box, or of its last log text where it showed none; that text itself where it says
// enough on its own. Null when it told nothing.
nlohmann::json PlainJson(const KeepingOperator& op);

// The local time now, as the entries carry it.
std::string NowStamp();

}  // namespace quorvane::cli

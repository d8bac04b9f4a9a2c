#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/operator.h"
#include "base/result.h"
#include "convert/lookup_image.h"
#include "device/device_link.h"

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
  void SetProgressText(std::string_view text) override { inner_.SetProgressText(text); }
  std::string ReadPath() override { return inner_.ReadPath(); }
  void EnableCommand(Command command) override { inner_.EnableCommand(command); }

  const std::vector<Entry>& entries() const { return entries_; }
  Lamp lamp() const { return lamp_; }

 private:
  Operator& inner_;
  std::vector<Entry> entries_;
  Lamp lamp_ = Lamp::Success;
};

// The program's texts as JSON strings: converted from the program's code page to UTF-8.
std::string JsonText(std::string_view text);

// As JsonText, and null for an empty text (a value the system did not tell).
nlohmann::json JsonTextOrNull(std::string_view text);

// The kept entries as a JSON array of {"time", "text"} (and "message": true for a box).
nlohmann::json LogJson(const KeepingOperator& op);

// "application", "loader", "direct" or "none".
const char* ModeWord(DiscoveryResult mode);

// What a built image is: {"length", "crc", "barcodes"}; null when none was built.
nlohmann::json ImageJson(const LookupImage& image);

// The device a job worked on, as its last discovery found it: {"path", "mode", "serial",
// "port"}; null when none was found.
nlohmann::json DeviceJson(const DeviceLink& link);

// The line --record appends for a device job.
nlohmann::json RecordLine(std::string_view command, const std::string& list,
                          const nlohmann::json& image, const nlohmann::json& device,
                          std::string_view outcome, const KeepingOperator& op);

// "red", "green" or "yellow".
const char* LampName(Lamp lamp);

// The local time now, as the entries carry it.
std::string NowStamp();

// Prints one JSON document, ended by a line feed.
void PrintJson(std::FILE* out, const nlohmann::json& document);

// Appends `line` as one line of JSON to the file at `path` (created when missing) with a
// single write in append mode, so that the lines of runs that share the file never mix.
Status AppendRecord(const std::string& path, const nlohmann::json& line);

// Appends the run's line to `file` when one is named; a line that cannot be written is told
// on `err`, and the run's outcome stands.
void RecordRun(const std::string& file, const nlohmann::json& line, std::FILE* err);

}  // namespace quorvane::cli

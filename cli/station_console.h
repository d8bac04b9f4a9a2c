// One output for the jobs of a station on the command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"

namespace quorvane::cli {

// One output shared by the jobs of a station, each on its own thread. Every log text is one
// line after its time and its device's short name. On a terminal a live line per device below
// the log shows its state, percentage and the time left; elsewhere the percentages are plain
// lines. With `json`, nothing but the JSON lines a command prints itself.
class StationConsole {
 public:
  struct Style {
    bool json = false;           // only JSON lines
    bool live = false;           // a live line per device (a terminal)
    bool progress_json = false;  // with json: a "progress" event at every tenth
  };
  StationConsole(Console& console, Style style);
  ~StationConsole();
  StationConsole(const StationConsole&) = delete;
  StationConsole& operator=(const StationConsole&) = delete;

  // A device's row and the operator its job tells; valid as long as the console.
  Operator& AddDevice(const std::string& name, const std::string& path = {});
  // Sets a device's state word once its job has ended ("Done", "Failed", "Already up to date").
  void SetState(const std::string& name, std::string word);

  // A line of the station's own: after the time, and the device's name where one is given.
  void Line(std::string_view text, const std::string& name = {});
  // One JSON line.
  void Json(const nlohmann::json& document);
  // Ends the live lines: they stay as they were last drawn.
  void Finish();

 private:
  class DeviceOperator;
  struct Row {
    std::string name;
    std::string state = "Ready";
    int percent = -1;
    TenthSteps tenths;  // off a terminal: the percentages told as lines
    std::chrono::steady_clock::time_point started;
    std::unique_ptr<DeviceOperator> op;
  };

  void Log(Row& row, std::string_view text, bool message);
  void Progress(Row& row, int percent);
  void Lamp(Row& row, quorvane::Lamp lamp);
  void EraseLiveLocked();
  void DrawLiveLocked();
  std::string LiveText(const Row& row) const;

  Console& console_;
  Style style_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::size_t drawn_ = 0;  // live lines on the screen now
  bool finished_ = false;
};

}  // namespace quorvane::cli

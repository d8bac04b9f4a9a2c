#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/operator.h"
#include "convert/barcode_list.h"

namespace quorvane::testing {

// gtest names a case of a parameterised test by what PrintTo prints: a case with a `name` is
// named by it. A test file brings this in with `using testing::PrintTo;` in the namespace of
// its case structs, where gtest looks for it.
template <class Case>
requires requires(const Case& c, std::ostream& os) {
  os << c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Keeps every text the code under test tells the operator.
class RecordingOperator : public Operator {
 public:
  void AppendLog(std::string_view text) override {
    log.emplace_back(text);
    events.push_back("log: " + std::string(text));
  }
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    events.push_back("box: " + std::string(text));
  }
  void SetLamp(Lamp lamp) override {
    lamps.push_back(lamp);
    events.push_back("lamp: " + std::to_string(static_cast<int>(lamp)));
  }
  void SetProgress(int percent) override {
    progress.push_back(PercentText(percent));
    if (on_progress) on_progress(progress.back());
  }
  std::string ReadPath() override { return path; }
  void EnableCommand(Command command) override {
    enabled.push_back(command);
    events.push_back(command == Command::kLoadFile ? "enable: load" : "enable: delete");
  }
  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::vector<std::string> events;  // log lines, boxes, lamps and commands, in order
  std::vector<Lamp> lamps;
  std::vector<std::string> progress;
  std::vector<Command> enabled;
  std::string path;
  std::function<void(std::string_view)> on_progress;
};

struct ParseOutcome {
  std::optional<BarcodeList> entries;
  std::vector<std::string> log;
};

inline ParseOutcome Parse(std::string_view text, bool require_13_digits) {
  RecordingOperator op;
  const std::atomic<bool> require = require_13_digits;
  ParseOutcome outcome;
  outcome.entries = ParseBarcodeList(text, require, op);
  outcome.log = op.log;
  return outcome;
}

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // random_device may be deterministic (older MinGW): the clock keeps two test processes
    // started together apart.
    std::random_device seed;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("quorvane-test-" + std::to_string(seed()) + std::to_string(seed()) + "-" +
             std::to_string(now));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

  std::string Write(const std::string& name, std::string_view content) const {
    const std::string file = File(name);
    std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Asks `done` until it holds or `limit` has passed (generous: a busy machine is slow, and a
// passing test returns as soon as it holds). True when it held.
template <class Done>
bool PollUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A list of `count` (at most 10000) distinct barcodes with a few values each, 13 bytes long or
// of mixed lengths from 4 to 13.
inline std::string GenerateList(std::size_t count, std::uint32_t seed, bool mixed_lengths) {
  std::mt19937 random(seed);
  std::string text = "Barcode\tName\tPrice\tNote\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    std::string barcode = std::to_string(1000000000000ull + i * 7919 % 9000000000000ull);
    if (mixed_lengths) {
      barcode = std::to_string(10000 + i).substr(1) + barcode.substr(0, random() % 10);
    }
    text += barcode + "\tItem " + std::to_string(random() % 1000) + "\t" +
            std::to_string(random() % 100) + ".99\t" + std::string(random() % 250, 'n') + "\r\n";
  }
  return text;
}

}  // namespace quorvane::testing

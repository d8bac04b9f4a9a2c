// The simulated device's firmware: its flash and its answer to every frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/frames.h"

namespace quorvane::sim {

inline constexpr std::size_t FlashSize = 2u << 20;
inline constexpr std::size_t SectorSize = 4096;

using Report = std::array<std::uint8_t, 64>;

enum class Mode { kApplication, kLoader, kDirect };

std::uint16_t ProductIdOf(Mode mode);

// The device's firmware as the host sees it: 2 MiB of NOR flash and an answer to every frame.
// A frame with a wrong checksum changes nothing.
class FirmwareModel {
 public:
  explicit FirmwareModel(Mode mode) : mode_(mode), flash_(FlashSize, 0xFF) {}

  // Takes one output report (byte 0 the report ID) and gives the answer.
  Report Handle(const Report& frame);

  Mode mode() const { return mode_; }
  void set_mode(Mode mode) { mode_ = mode; }
  // Powered up anew (plugged in again) in `mode`: what the text commands began is forgotten,
  // the flash kept.
  void PowerUp(Mode mode) {
    mode_ = mode;
    texts_in_order_ = 0;
    loader_requested_ = false;
  }
  std::vector<std::uint8_t>& flash() { return flash_; }
  bool dirty() const { return dirty_; }
  void clear_dirty() { dirty_ = false; }

  // True once both text commands came, in order: the application restarts into its loader.
  bool loader_requested() const { return loader_requested_; }
  void clear_loader_request() { loader_requested_ = false; }

  std::uint8_t direct_answer = 1;             // what a direct device answers a valid query with
  QueryBytes query_pattern = QueryPattern();  // what its firmware expects in the query
  bool stay = false;                          // an application that never switches to its loader

 private:
  Report HandleFlashFrame(const Report& frame, Report reply);

  Mode mode_;
  std::vector<std::uint8_t> flash_;
  bool dirty_ = false;
  int texts_in_order_ = 0;
  bool loader_requested_ = false;
};

}  // namespace quorvane::sim

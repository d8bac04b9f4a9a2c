// The one way the tests make simulated devices: one device's settings from its mode and words,
// and several devices side by side behind one backend. The fixtures above it (SimulatedDevice,
// Harness, the windows' fixtures) all start here.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_backend.h"
#include "sim/sim_bus.h"

namespace quorvane::testing {

// `settings` shaped by `words`, as HIDSIM_FAULT takes them ("noreply@52,serial=X,delay=15").
// Words the simulator does not understand fail the test.
inline sim::BusSettings Shaped(sim::BusSettings settings, const std::string& words) {
  EXPECT_TRUE(sim::ParseDeviceWords(words, settings)) << words;
  return settings;
}

// A device in `mode` (none: not plugged in yet), shaped by `words`. The k-th of several (from
// 1) is at /dev/hidraw-sim(k-1) with serial SIM000k on USB port 1-k; k = 0 is the one device.
inline sim::BusSettings DeviceSettings(std::optional<sim::Mode> mode, const std::string& words = "",
                                       int k = 0) {
  sim::BusSettings settings = k > 0 ? sim::NthDevice(k, mode) : sim::BusSettings{};
  settings.mode = mode;
  return Shaped(std::move(settings), words);
}

// Simulated devices side by side, all behind one backend, the k-th made by DeviceSettings(mode,
// words, k + 1). A stalled write blocks 600 ms, not the device's seconds.
struct SimulatedDevices {
  using Shape = std::pair<std::optional<sim::Mode>, std::string>;

  // `flash_files`: where device k's flash starts from, where one is named; `clock`: the time
  // they run by, the system's when none is given.
  explicit SimulatedDevices(const std::vector<Shape>& shapes,
                            const std::vector<std::string>& flash_files = {},
                            Clock* clock = nullptr) {
    std::vector<sim::SimBus*> pointers;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
      sim::BusSettings settings =
          DeviceSettings(shapes[k].first, shapes[k].second, static_cast<int>(k) + 1);
      settings.stall_time = std::chrono::milliseconds(600);
      if (k < flash_files.size()) settings.flash_file = flash_files[k];
      settings.clock = clock;
      buses.push_back(std::make_unique<sim::SimBus>(settings));
      pointers.push_back(buses.back().get());
    }
    backend.emplace(pointers);
  }

  // Devices all in one mode, each shaped by its words.
  explicit SimulatedDevices(const std::vector<std::string>& words,
                            std::optional<sim::Mode> mode = sim::Mode::kApplication)
      : SimulatedDevices(ShapesOf(words, mode)) {}

  sim::SimBus& operator[](std::size_t k) { return *buses[k]; }

  std::vector<std::unique_ptr<sim::SimBus>> buses;
  std::optional<sim::SimBackend> backend;

 private:
  static std::vector<Shape> ShapesOf(const std::vector<std::string>& words,
                                     std::optional<sim::Mode> mode) {
    std::vector<Shape> shapes;
    for (const std::string& w : words) shapes.emplace_back(mode, w);
    return shapes;
  }
};

}  // namespace quorvane::testing

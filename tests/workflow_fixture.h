// The application's state over a simulated device, for the workflow and job tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/sim_devices.h"
#include "tests/sim_texts.h"
#include "tests/test_support.h"
#include "workflows/app_state.h"
#include "workflows/prepared_list.h"

namespace quorvane::testing {

// The application's state over a simulated device, and an operator that records everything.
// The link's time limits are shortened: the simulator answers at once, and a transfer that
// fails waits a fraction of a second instead of seconds.
struct Harness {
  explicit Harness(std::optional<sim::Mode> mode, const std::string& faults = "",
                   std::chrono::milliseconds stall = std::chrono::milliseconds(600))
      : bus(Settings(mode, faults, stall)), backend(bus), state(backend) {
    state.link.limits = kShortLimits;
  }

  static constexpr TransferLimits kShortLimits{300, 250, 300};

  static sim::BusSettings Settings(std::optional<sim::Mode> mode, const std::string& faults,
                                   std::chrono::milliseconds stall) {
    sim::BusSettings settings = DeviceSettings(mode, faults);
    settings.stall_time = stall;
    return settings;
  }

  // Frames since the start, as the device got them.
  std::vector<sim::Report> frames() { return bus.host_reports(); }

  sim::SimBus bus;
  sim::SimBackend backend;
  AppState state;
  RecordingOperator op;
};

// A list for an armed station, of an image the caller keeps.
inline std::shared_ptr<const PreparedList> ListOf(const LookupImage& image) {
  auto list = std::make_shared<PreparedList>();
  list->image = std::shared_ptr<const LookupImage>(std::shared_ptr<void>(), &image);
  return list;
}

}  // namespace quorvane::testing

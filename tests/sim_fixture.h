#pragma once

#include <memory>

#include "device/frame_operations.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/sim_texts.h"
#include "tests/test_support.h"

namespace quorvane::testing {

// A simulated device and a link to it, in one process.
struct SimulatedDevice {
  explicit SimulatedDevice(sim::BusSettings settings = {}, const std::string& faults = "")
      : bus(WithFaults(std::move(settings), faults)), backend(bus), link(backend) {
    // The simulator answers at once: an unanswered read need not wait the device's second.
    link.limits.read_ms = 250;
  }

  static sim::BusSettings WithFaults(sim::BusSettings settings, const std::string& faults) {
    EXPECT_TRUE(sim::ParseDeviceWords(faults, settings));
    return settings;
  }

  static sim::BusSettings Mode(std::optional<sim::Mode> mode) {
    sim::BusSettings settings;
    settings.mode = mode;
    return settings;
  }

  // Finds the device and opens its vendor collection for frames.
  DeviceHandle Open() {
    EXPECT_NE(link.FindDevice(), DiscoveryResult::NotFound);
    return OpenDevice(session);
  }

  sim::SimBus bus;
  sim::SimBackend backend;
  DeviceLink link;
  ReportBuffers buffers;
  RecordingOperator op;
  LinkSession session{link, buffers, op};
};

}  // namespace quorvane::testing

#pragma once

#include <memory>

#include "device/frame_operations.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/sim_devices.h"
#include "tests/sim_texts.h"
#include "tests/test_support.h"

namespace quorvane::testing {

// A simulated device and a link to it, in one process.
struct SimulatedDevice {
  // A device made as DeviceSettings makes it.
  explicit SimulatedDevice(sim::BusSettings settings)
      : bus(std::move(settings)), backend(bus), link(backend) {
    // The simulator answers at once: an unanswered read need not wait the device's second.
    link.limits.read_ms = 250;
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

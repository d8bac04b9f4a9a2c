// Texts the code under test tells about the simulated device.
#pragma once

#include <string>

#include "device/device_messages.h"
#include "sim/sim_bus.h"

namespace quorvane::testing {

// The line after an open of the simulated device failed: the reason its backend gives.
inline const std::string kSimCannotOpen =
    messages::CannotOpen(sim::SimBus::kPath, "The device is not connected.");

}  // namespace quorvane::testing

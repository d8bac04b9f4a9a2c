// Simulated devices described in words (HIDSIM_* variables, test tables): read into bus settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_bus.h"

namespace quorvane::sim {

// Reads a named word (an environment variable, say); empty when it is not set.
using WordSource = std::function<std::string(const std::string& name)>;

// The simulated devices the words describe, as the stand-in library reads them from its
// environment: the first from HIDSIM_MODE, HIDSIM_FLASH, HIDSIM_TRACE and HIDSIM_FAULT;
// HIDSIM_SECOND=MODE adds a second, shaped by HIDSIM_SECOND_*; HIDSIM_DEVICES=N makes N in all,
// the k-th shaped by HIDSIM_k_*. A word not understood is told in `complaints` and left out.
std::vector<BusSettings> DevicesFromWords(const WordSource& word,
                                          std::vector<std::string>& complaints);

}  // namespace quorvane::sim

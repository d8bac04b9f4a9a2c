#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::cli {

// What `inspect` tells, as JSON: the verdict ("intact" or "damaged", with the error), the
// header fields of an image, the data region's counts and every look-up with its record. `ok`
// is true when the data is intact and every barcode was found.
nlohmann::json InspectJson(std::span<const std::uint8_t> bytes, bool flash,
                           const std::vector<std::string>& lookups, bool& ok);

}  // namespace quorvane::cli

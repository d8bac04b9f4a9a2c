// What `inspect` (and `read`, of the dump it saved) finds in a lookup image or a flash dump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "convert/image_reader.h"

namespace quorvane::cli {

// What `inspect` (and `read`, of the dump it saved) finds in a lookup image or a flash dump:
// worked out once, then shown as text or as JSON.
struct InspectReport {
  struct Lookup {
    std::string barcode;
    Result<std::optional<LookupHit>> found;  // an error where the search met damage
  };

  bool flash = false;    // a flash dump: the data region at FlashBase, no header
  std::size_t size = 0;  // of the file
  std::string damage;    // why it could not be taken apart; empty when it could
  DecodedImage decoded;  // with a header for an image
  std::vector<Lookup> lookups;

  bool Decoded() const { return damage.empty(); }
  bool Intact() const { return Decoded() && decoded.Intact(); }
  // Intact, and every barcode looked up was found.
  bool Ok() const;
};

InspectReport Inspect(std::span<const std::uint8_t> bytes, bool flash,
                      const std::vector<std::string>& lookups);

// The report as the terminal shows it, `name` being the file's. True when Ok().
bool PrintInspectReport(std::FILE* out, const std::string& name, const InspectReport& report);

// The report as JSON: the verdict ("intact" or "damaged", with the error), the header fields
// of an image, the data region's counts and every look-up with its record.
nlohmann::json InspectJson(const InspectReport& report);

}  // namespace quorvane::cli

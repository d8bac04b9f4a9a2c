/*
 * Decodes a flash dump or a lookup image and tells the result as one JSON document. InspectJson
 * finds the data region, describes it through RegionJson and has LookupsJson search the same bytes
 * for the barcodes asked for. Data that cannot be decoded ends the document early, with an error
 * and no look-ups. The verdict speaks of the data alone, while `ok` also covers the look-ups.
 */
#include "cli/inspect_json.h"

#include <cstdio>

#include "cli/job_record.h"
#include "convert/image_reader.h"
#include "convert/lookup_image.h"

namespace quorvane::cli {
namespace {

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

nlohmann::json RegionJson(const DecodedRegion& region) {
  return {{"data_length", region.end},
          {"barcodes", region.entry_table.size()},
          {"group_size", region.group_size},
          {"groups", region.group_index.size()}};
}

// Clears `all_found` on a miss but does not set it, so the caller must start it as true; no
// barcodes leave it true.
nlohmann::json LookupsJson(std::span<const std::uint8_t> region,
                           const std::vector<std::string>& barcodes, bool& all_found) {
  nlohmann::json lookups = nlohmann::json::array();
  for (const std::string& barcode : barcodes) {
    nlohmann::json item = {{"barcode", JsonText(barcode)}};
    const auto found = LookupBarcode(region, barcode);
    // Two ways to miss: the look-up itself failed, which adds its error, or it ran and the barcode
    // is not there.
    if (!found || !found.value()) {
      all_found = false;
      item["found"] = false;
      if (!found) item["error"] = found.error().message;
    } else {
      const LookupHit& hit = *found.value();
      item["found"] = true;
      item["group"] = hit.group;
      item["entry"] = hit.entry;
      item["record"] = JsonText(hit.record);
    }
    lookups.push_back(std::move(item));
  }
  return lookups;
}

}  // namespace

nlohmann::json InspectJson(std::span<const std::uint8_t> bytes, bool flash,
                           const std::vector<std::string>& lookups, bool& ok) {
  nlohmann::json document = {{"kind", flash ? "flash" : "image"}, {"size", bytes.size()}};
  // Set before any early return, so undecodable data leaves it false.
  ok = false;
  std::span<const std::uint8_t> region;
  if (flash) {
    // Tested first because subspan with an offset past the end is undefined; a dump of exactly
    // FlashBase bytes goes on with an empty region.
    if (bytes.size() < FlashBase) {
      document["verdict"] = "damaged";
      document["error"] = "The dump ends before the data region.";
      return document;
    }
    region = bytes.subspan(FlashBase);
    const auto decoded = DecodeDataRegion(region);
    if (!decoded) {
      document["verdict"] = "damaged";
      document["error"] = decoded.error().message;
      return document;
    }
    document["region"] = RegionJson(decoded.value());
    ok = true;
  } else {
    const auto decoded = DecodeLookupImage(bytes);
    if (!decoded) {
      document["verdict"] = "damaged";
      document["error"] = decoded.error().message;
      return document;
    }
    const ImageHeaderInfo& header = *decoded.value().header;
    document["header"] = {
        {"total_length", header.total_length},        {"length_holds", header.length_ok},
        {"header_crc", Hex32(header.header_crc)},     {"crc_holds", header.crc_ok},
        {"computed_crc", Hex32(header.computed_crc)}, {"constants_hold", header.constants_ok},
        {"trailing_bytes", header.trailing_bytes},    {"flash_base", Hex32(header.flash_base)}};
    document["region"] = RegionJson(decoded.value().region);
    // An image can decode and still not be intact; it then gets its header, region and look-ups,
    // and the verdict "damaged" without an error text.
    ok = decoded.value().Intact();
    region = bytes.subspan(ImageHeaderSize);
  }
  // Written before the look-ups are joined in: a missing barcode makes `ok` false but leaves the
  // verdict "intact".
  document["verdict"] = ok ? "intact" : "damaged";
  bool found = true;
  document["lookups"] = LookupsJson(region, lookups, found);
  ok = ok && found;
  return document;
}

}  // namespace quorvane::cli

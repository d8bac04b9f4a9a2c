/*
 * Decodes a lookup image or a flash dump once into an InspectReport, then shows that report as
 * terminal text or as JSON. Inspect puts the reason into `damage` and stops when the data cannot
 * be taken apart; otherwise it runs every look-up on the data region. The two writers work from
 * the report alone and check Decoded() before they touch the header, the region or the look-ups. A
 * report can be decoded and still not intact, because Intact() also asks the decoded image.
 */
#include "cli/inspect_report.h"

#include <cinttypes>
#include <functional>
#include <map>

#include "base/hex.h"
#include "cli/console_operator.h"
#include "cli/json_output.h"
#include "cli/terminal_text.h"
#include "convert/lookup_image.h"

namespace quorvane::cli {
namespace {

const char* Holds(bool ok) {
  return ok ? "holds" : "does not hold";
}

void PrintHeader(std::FILE* out, const ImageHeaderInfo& header, std::uint32_t region_end) {
  std::fprintf(out, "TotalLength: %" PRIu32 " (%s", header.total_length, Holds(header.length_ok));
  // `region_end` counts from the start of the data region, which follows the header in an image,
  // so the header's size is added to get an offset in the file. The braces widen it to
  // std::size_t, which %zu needs.
  if (!header.length_ok) {
    std::fprintf(out, ": the records end at image offset %zu",
                 ImageHeaderSize + std::size_t{region_end});
  }
  std::fprintf(out, ")\nHeaderCrc: %s (%s", HexText(header.header_crc, 8).c_str(),
               Holds(header.crc_ok));
  if (!header.crc_ok) std::fprintf(out, ": computed %s", HexText(header.computed_crc, 8).c_str());
  std::fprintf(out, ")\nHeader constants: %s\n", Holds(header.constants_ok));
  if (header.trailing_bytes != 0) {
    std::fprintf(out, "Trailing bytes: %zu after the image's end at offset %zu (damage)\n",
                 header.trailing_bytes, ImageHeaderSize + std::size_t{region_end});
  }
  std::fprintf(out, "FlashBase: %s\n", HexText(header.flash_base, 8).c_str());
}

void PrintRegion(std::FILE* out, const DecodedRegion& region) {
  std::fprintf(out, "DataLength: %" PRIu32 "\n", region.end);
  std::fprintf(out, "Barcodes: %zu\n", region.entry_table.size());
  // The cast makes the argument match %u whatever the width of `group_size`.
  std::fprintf(out, "GroupSize: %u\n", static_cast<unsigned>(region.group_size));
  // Group sizes follow from the slots: each group runs to the next group's first entry.
  std::map<std::size_t, std::size_t, std::greater<>> sizes;
  const auto& slots = region.group_index;
  for (std::size_t g = 0; g < slots.size(); ++g) {
    // The last group has no successor, so it ends where the entry table does. If two groups start
    // at EntryTableOffset and three entries after it, and the table has five entries, the sizes
    // are 3 and 2. The subtraction relies on offsets that rise from slot to slot.
    const std::size_t end = g + 1 < slots.size()
                                ? slots[g + 1].offset
                                : EntryTableOffset + IndexEntrySize * region.entry_table.size();
    ++sizes[(end - slots[g].offset) / IndexEntrySize];
  }
  std::fprintf(out, "Groups: %zu", slots.size());
  // The map runs from the largest size to the smallest, so groups of 4, 3 and 4 entries print as
  // "Groups: 3 (2 of 4 entries, 1 of 3 entries)". The separator starts as the opening bracket and
  // becomes a comma after the first size; with no groups the bracket is never opened, so only the
  // line end is written.
  const char* separator = " (";
  for (const auto& [size, count] : sizes) {
    std::fprintf(out, "%s%zu of %zu %s", separator, count, size, size == 1 ? "entry" : "entries");
    separator = ", ";
  }
  std::fputs(sizes.empty() ? "\n" : ")\n", out);
}

void PrintLookup(std::FILE* out, const InspectReport::Lookup& lookup) {
  const std::string shown = ForTerminal(lookup.barcode);
  // `found` nests two answers: the Result fails when the search met damage, and the optional
  // inside it is empty when the search ran but the barcode is not there. The Result has to be
  // tested first, as value() may be read only when it holds one.
  if (!lookup.found) {
    std::fprintf(out, "Lookup %s: %s\n", shown.c_str(), lookup.found.error().message.c_str());
    return;
  }
  if (!lookup.found.value()) {
    std::fprintf(out, "Lookup %s: not found\n", shown.c_str());
    return;
  }
  const LookupHit& hit = *lookup.found.value();
  std::fprintf(out, "Lookup %s: found in group %zu, entry %zu, record of %zu bytes\n",
               shown.c_str(), hit.group, hit.entry, hit.record.size());
  // The record is cut at its line feeds so that each line is indented and passed to ForTerminal by
  // itself. A final line feed adds no blank line: "a\nb\n" prints a and b, and an empty record
  // prints nothing.
  std::string_view rest = hit.record;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::fputs("  ", out);
    // Without a further line feed `end` is npos, and substr then takes all that is left.
    WriteLine(out, ForTerminal(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

nlohmann::json RegionJson(const DecodedRegion& region) {
  return {{"data_length", region.end},
          {"barcodes", region.entry_table.size()},
          {"group_size", region.group_size},
          {"groups", region.group_index.size()}};
}

nlohmann::json LookupJson(const InspectReport::Lookup& lookup) {
  nlohmann::json item = {{"barcode", JsonText(lookup.barcode)}};
  // A search that met damage and a barcode that is not there both give `found` as false; only the
  // `error` key tells them apart.
  if (!lookup.found || !lookup.found.value()) {
    item["found"] = false;
    if (!lookup.found) item["error"] = lookup.found.error().message;
    return item;
  }
  const LookupHit& hit = *lookup.found.value();
  item["found"] = true;
  item["group"] = hit.group;
  item["entry"] = hit.entry;
  item["record"] = JsonText(hit.record);
  return item;
}

}  // namespace

bool InspectReport::Ok() const {
  if (!Intact()) return false;
  // With no look-ups the answer is that of Intact() alone. A look-up that met damage counts
  // against the report just as a missing barcode does.
  for (const Lookup& lookup : lookups) {
    if (!lookup.found || !lookup.found.value()) return false;
  }
  return true;
}

InspectReport Inspect(std::span<const std::uint8_t> bytes, bool flash,
                      const std::vector<std::string>& lookups) {
  InspectReport report;
  report.flash = flash;
  report.size = bytes.size();
  std::span<const std::uint8_t> region;
  if (flash) {
    // This test has to come before subspan, which is undefined for an offset beyond the span. A
    // dump of exactly FlashBase bytes passes and leaves an empty region for the decoder to judge.
    if (bytes.size() < FlashBase) {
      report.damage = "The dump ends before the data region.";
      return report;
    }
    region = bytes.subspan(FlashBase);
    auto decoded = DecodeDataRegion(region);
    if (!decoded) {
      report.damage = decoded.error().message;
      return report;
    }
    // A dump has no image header, so only the region is filled in, and both writers leave the
    // header part out.
    report.decoded.region = std::move(decoded).value();
  } else {
    auto decoded = DecodeLookupImage(bytes);
    if (!decoded) {
      report.damage = decoded.error().message;
      return report;
    }
    report.decoded = std::move(decoded).value();
    // The slice needs at least ImageHeaderSize bytes, so it is taken only once the decoder has
    // accepted the image.
    region = bytes.subspan(ImageHeaderSize);
  }
  for (const std::string& barcode : lookups) {
    // The search runs on the region's raw bytes, not on the decoded tables, so it can meet damage
    // of its own. Such an error is kept with its barcode and does not stop the look-ups after it.
    report.lookups.push_back({barcode, LookupBarcode(region, barcode)});
  }
  return report;
}

bool PrintInspectReport(std::FILE* out, const std::string& name, const InspectReport& report) {
  if (report.flash) {
    std::fprintf(out, "Flash dump: %s (%zu bytes), data region at %s\n",
                 NameForTerminal(name).c_str(), report.size, HexText(FlashBase, 8).c_str());
  } else {
    std::fprintf(out, "Image: %s (%zu bytes)\n", NameForTerminal(name).c_str(), report.size);
  }
  // Inspect returns before the look-ups when decoding fails, so the reason is all there is to
  // print.
  if (!report.Decoded()) {
    std::fprintf(out, "%s\n", report.damage.c_str());
    return false;
  }
  if (report.decoded.header) PrintHeader(out, *report.decoded.header, report.decoded.region.end);
  PrintRegion(out, report.decoded.region);
  for (const InspectReport::Lookup& lookup : report.lookups) PrintLookup(out, lookup);
  return report.Ok();
}

nlohmann::json InspectJson(const InspectReport& report) {
  nlohmann::json document = {{"kind", report.flash ? "flash" : "image"}, {"size", report.size}};
  if (!report.Decoded()) {
    document["verdict"] = "damaged";
    document["error"] = report.damage;
    // The keys `header`, `region` and `lookups` are absent here, so a reader of the JSON has to
    // check `verdict` before using them.
    return document;
  }
  if (const auto& header = report.decoded.header) {
    document["header"] = {{"total_length", header->total_length},
                          {"length_holds", header->length_ok},
                          {"header_crc", HexText(header->header_crc, 8)},
                          {"crc_holds", header->crc_ok},
                          {"computed_crc", HexText(header->computed_crc, 8)},
                          {"constants_hold", header->constants_ok},
                          {"trailing_bytes", header->trailing_bytes},
                          {"flash_base", HexText(header->flash_base, 8)}};
  }
  document["region"] = RegionJson(report.decoded.region);
  // The verdict is about the data alone: a barcode that was not found leaves it "intact", which is
  // why this can differ from Ok().
  document["verdict"] = report.Intact() ? "intact" : "damaged";
  // Made an array from the start, so that a run without look-ups gives [] and not null.
  nlohmann::json lookups = nlohmann::json::array();
  for (const InspectReport::Lookup& lookup : report.lookups) lookups.push_back(LookupJson(lookup));
  document["lookups"] = std::move(lookups);
  return document;
}

}  // namespace quorvane::cli

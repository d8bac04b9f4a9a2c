// quorvane-cli inspect: what a lookup image or a flash dump holds, and barcode look-ups in it.
#include <CLI/CLI.hpp>

#include <cinttypes>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/atomic_file.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/inspect_json.h"
#include "cli/job_record.h"
#include "cli/terminal_text.h"
#include "convert/image_reader.h"
#include "convert/lookup_image.h"

namespace quorvane::cli {
namespace {

constexpr std::size_t kMaxInputSize = 16u << 20;

struct InspectOptions {
  std::string file;
  bool flash = false;  // a flash dump: the data region lies at FlashBase, without a header
  std::vector<std::string> names;  // the image, among the words that are not options
  std::string flash_file;          // --flash FILE
  std::vector<std::string> lookups;
  bool json = false;
};

// Takes the one file to read: IMAGE or --flash FILE.
bool TakeFile(InspectOptions& options, std::FILE* err) {
  if (options.names.size() + (options.flash_file.empty() ? 0 : 1) > 1) {
    std::fprintf(err, "quorvane-cli: give either IMAGE or --flash FILE, once\n");
    return false;
  }
  options.flash = !options.flash_file.empty();
  options.file = options.flash           ? options.flash_file
                 : options.names.empty() ? std::string()
                                         : options.names.front();
  if (options.file.empty()) {
    std::fprintf(err, "quorvane-cli: no image given\n");
    return false;
  }
  return true;
}

const char* Holds(bool ok) {
  return ok ? "holds" : "does not hold";
}

void PrintHeader(std::FILE* out, const ImageHeaderInfo& header, std::uint32_t region_end) {
  std::fprintf(out, "TotalLength: %" PRIu32 " (%s", header.total_length, Holds(header.length_ok));
  if (!header.length_ok) {
    std::fprintf(out, ": the records end at image offset %zu",
                 ImageHeaderSize + std::size_t{region_end});
  }
  std::fprintf(out, ")\nHeaderCrc: 0x%08" PRIX32 " (%s", header.header_crc, Holds(header.crc_ok));
  if (!header.crc_ok) std::fprintf(out, ": computed 0x%08" PRIX32, header.computed_crc);
  std::fprintf(out, ")\nHeader constants: %s\n", Holds(header.constants_ok));
  if (header.trailing_bytes != 0) {
    std::fprintf(out, "Trailing bytes: %zu after the image's end at offset %zu (damage)\n",
                 header.trailing_bytes, ImageHeaderSize + std::size_t{region_end});
  }
  std::fprintf(out, "FlashBase: 0x%08" PRIX32 "\n", header.flash_base);
}

void PrintRegion(std::FILE* out, const DecodedRegion& region) {
  std::fprintf(out, "DataLength: %" PRIu32 "\n", region.end);
  std::fprintf(out, "Barcodes: %zu\n", region.entry_table.size());
  std::fprintf(out, "GroupSize: %u\n", static_cast<unsigned>(region.group_size));
  // Group sizes follow from the slots: each group runs to the next group's first entry.
  std::map<std::size_t, std::size_t, std::greater<>> sizes;
  const auto& slots = region.group_index;
  for (std::size_t g = 0; g < slots.size(); ++g) {
    const std::size_t end = g + 1 < slots.size()
                                ? slots[g + 1].offset
                                : EntryTableOffset + IndexEntrySize * region.entry_table.size();
    ++sizes[(end - slots[g].offset) / IndexEntrySize];
  }
  std::fprintf(out, "Groups: %zu", slots.size());
  const char* separator = " (";
  for (const auto& [size, count] : sizes) {
    std::fprintf(out, "%s%zu of %zu %s", separator, count, size, size == 1 ? "entry" : "entries");
    separator = ", ";
  }
  std::fputs(sizes.empty() ? "\n" : ")\n", out);
}

// Looks every barcode up; false when one is not found or the search met damage.
bool PrintLookups(std::FILE* out, std::span<const std::uint8_t> region,
                  const std::vector<std::string>& barcodes) {
  bool all_found = true;
  for (const std::string& barcode : barcodes) {
    const auto found = LookupBarcode(region, barcode);
    const std::string shown = ForTerminal(barcode);
    if (!found) {
      std::fprintf(out, "Lookup %s: %s\n", shown.c_str(), found.error().message.c_str());
      all_found = false;
    } else if (!found.value()) {
      std::fprintf(out, "Lookup %s: not found\n", shown.c_str());
      all_found = false;
    } else {
      const LookupHit& hit = *found.value();
      std::fprintf(out, "Lookup %s: found in group %zu, entry %zu, record of %zu bytes\n",
                   shown.c_str(), hit.group, hit.entry, hit.record.size());
      std::string_view rest = hit.record;
      while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::fputs("  ", out);
        WriteLine(out, ForTerminal(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      }
    }
  }
  return all_found;
}

}  // namespace

bool PrintFlashDump(std::FILE* out, const std::string& name, std::span<const std::uint8_t> bytes,
                    const std::vector<std::string>& lookups) {
  std::fprintf(out, "Flash dump: %s (%zu bytes), data region at 0x%08" PRIX32 "\n",
               NameForTerminal(name).c_str(), bytes.size(), FlashBase);
  if (bytes.size() < FlashBase) {
    std::fprintf(out, "The dump ends before the data region.\n");
    return false;
  }
  const auto region = bytes.subspan(FlashBase);
  const auto decoded = DecodeDataRegion(region);
  if (!decoded) {
    std::fprintf(out, "%s\n", decoded.error().message.c_str());
    return false;
  }
  PrintRegion(out, decoded.value());
  return PrintLookups(out, region, lookups);
}

void PrintInspectHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli inspect IMAGE [--lookup BARCODE]...\n"
      "       quorvane-cli inspect --flash FILE [--lookup BARCODE]...\n"
      "\n"
      "Shows what a lookup image holds: its header fields, whether its length and CRC hold,\n"
      "the number of barcodes and the group sizes. Each --lookup finds a barcode through the\n"
      "index as the device does and prints its record.\n"
      "\n"
      "  --flash FILE       read a flash dump instead: the data region at 0x120000, no header\n"
      "  --lookup BARCODE   look BARCODE up (may be given more than once)\n"
      "  --json             print one JSON document instead of the texts\n",
      to);
  PrintExitCodes(to);
}

namespace {

Outcome RunInspect(InspectOptions& options, Console& console) {
  if (!TakeFile(options, console.err)) {
    TryHelp(console.err, "inspect");
    return Outcome::kUsage;
  }
  const auto content = ReadWholeFile(options.file, kMaxInputSize);
  if (!content) {
    std::fprintf(console.err, "quorvane-cli: %s\n",
                 NameForTerminal(content.error().message).c_str());
    return Outcome::kIoError;
  }
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.value().data()),
                                      content.value().size());
  std::FILE* out = console.out;
  if (options.json) {
    bool ok = false;
    nlohmann::json document = InspectJson(bytes, options.flash, options.lookups, ok);
    document["command"] = "inspect";
    document["result"] = ok ? "ok" : "damaged";
    document["log"] = nlohmann::json::array();
    document["file"] = JsonName(options.file);
    PrintJson(console, document);
    return ok ? Outcome::kSuccess : Outcome::kFailure;
  }
  bool intact = true;
  std::span<const std::uint8_t> region;
  if (options.flash) {
    return PrintFlashDump(out, options.file, bytes, options.lookups) ? Outcome::kSuccess
                                                                     : Outcome::kFailure;
  } else {
    std::fprintf(out, "Image: %s (%zu bytes)\n", NameForTerminal(options.file).c_str(),
                 bytes.size());
    const auto decoded = DecodeLookupImage(bytes);
    if (!decoded) {
      std::fprintf(out, "%s\n", decoded.error().message.c_str());
      return Outcome::kFailure;
    }
    PrintHeader(out, *decoded.value().header, decoded.value().region.end);
    PrintRegion(out, decoded.value().region);
    intact = decoded.value().Intact();
    region = bytes.subspan(ImageHeaderSize);
  }
  const bool found = PrintLookups(out, region, options.lookups);
  return intact && found ? Outcome::kSuccess : Outcome::kFailure;
}

}  // namespace

CommandRun AddInspect(CLI::App& command) {
  auto options = std::make_shared<InspectOptions>();
  command.add_option("names", options->names);
  command.add_option("--flash", options->flash_file);
  // Each --lookup takes one barcode; the option may come again.
  command.add_option("--lookup", options->lookups)->allow_extra_args(false);
  command.add_flag("--json", options->json);
  return [options](Console& console) { return RunInspect(*options, console); };
}

}  // namespace quorvane::cli

// quorvane-cli inspect: what a lookup image or a flash dump holds, and barcode look-ups in it.
#include <CLI/CLI.hpp>

#include <cinttypes>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/inspect_report.h"
#include "cli/json_output.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "convert/image_reader.h"
#include "convert/lookup_image.h"

namespace quorvane::cli {
namespace {

// 16 × 1048576 = 16777216 bytes; a file of exactly this size is still read.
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
bool TakeFile(InspectOptions& options, Console& console) {
  if (options.names.size() + (options.flash_file.empty() ? 0 : 1) > 1) {
    Complain(console, "give either IMAGE or --flash FILE, once");
    return false;
  }
  options.flash = !options.flash_file.empty();
  options.file = options.flash           ? options.flash_file
                 : options.names.empty() ? std::string()
                                         : options.names.front();
  if (options.file.empty()) {
    Complain(console, "no image given");
    return false;
  }
  return true;
}

}  // namespace

void PrintInspectHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli inspect IMAGE [--lookup BARCODE]...\n"
      "       quorvane-cli inspect --flash FILE [--lookup BARCODE]...\n"
      "\n"
      "Shows what a lookup image holds: its header fields, whether its length and CRC hold,\n"
      "the number of barcodes and the group sizes. Each --lookup finds a barcode through the\n"
      "index as the device does and prints its record.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

Outcome RunInspect(InspectOptions& options, Console& console) {
  if (!TakeFile(options, console)) {
    TryHelp(console.err, "inspect");
    return Outcome::kUsage;
  }
  const auto content = ReadWholeFile(options.file, kMaxInputSize);
  if (!content) {
    Complain(console, NameForTerminal(content.error().message));
    return Outcome::kIoError;
  }
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.value().data()),
                                      content.value().size());
  const InspectReport report = Inspect(bytes, options.flash, options.lookups);
  const Outcome outcome = report.Ok() ? Outcome::kSuccess : Outcome::kFailure;
  if (!options.json) {
    (void)PrintInspectReport(console.out, options.file, report);
    return outcome;
  }
  nlohmann::json document = InspectJson(report);
  document["command"] = "inspect";
  document["result"] = report.Ok() ? "ok" : "damaged";
  document["log"] = nlohmann::json::array();
  document["file"] = JsonName(options.file);
  PrintJson(console, document);
  return outcome;
}

}  // namespace

// Parsing writes into the shared options later, so the pointer captured below must keep them alive
// until the command runs.
CommandRun AddInspect(CLI::App& command) {
  auto options = std::make_shared<InspectOptions>();
  command.add_option("names", options->names);
  command
      .add_option("--flash", options->flash_file,
                  "read a flash dump instead: the data region at 0x120000, no header")
      ->type_name("FILE");
  // Each --lookup takes one barcode; the option may come again.
  command.add_option("--lookup", options->lookups, "look BARCODE up (may be given more than once)")
      ->type_name("BARCODE")
      ->allow_extra_args(false);
  AddJsonOption(command, options->json);
  return [options](Console& console) { return RunInspect(*options, console); };
}

}  // namespace quorvane::cli

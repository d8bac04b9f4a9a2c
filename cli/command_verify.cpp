// quorvane-cli verify: whether the device holds a barcode list, read back without writing.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/command.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/station_command.h"

namespace quorvane::cli {

// Adds the verify command and runs it. AddVerify binds the options to one shared ListOptions, and
// the callback it returns passes them to RunVerify after parsing. RunVerify checks the list and
// then the devices, either of which can end the run as a usage error, and leaves the rest to
// RunStationCommand, whose outcome it returns unchanged.
void PrintVerifyHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli verify [--any-length] [--skip-recorded] [--json] [--record FILE]\n"
      "                           [--device DEVICE]... [--all] [--query-pattern BYTES] LIST\n"
      "\n"
      "Checks and converts the barcode list LIST as 'load' does, brings the device into a\n"
      "state that takes frames, reads its lookup data back chunk by chunk (nothing is erased\n"
      "or written) and compares it with the list's image. Tells either that the device holds\n"
      "this list, with its barcode count, length and CRC, or where it first differs (which\n"
      "barcode's record or which index entry, and the flash address) and how many chunks\n"
      "differ in all.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintHelpText(
      "\n"
      "Example: quorvane-cli verify --device 1-1 --device 1-2 barcodes.txt\n",
      to);
  PrintExitCodes(to);
}

namespace {

Outcome RunVerify(ListOptions& options, Console& console) {
  // Has to come first: options.list is read further down, after TakeList has dealt with the words
  // given.
  if (!TakeList(options, console, kJson | kRecord, "verify")) return Outcome::kUsage;
  if (!DevicesFit(options.device, console, "verify")) return Outcome::kUsage;
  return RunStationCommand({"verify", StationTask::kVerify, options.list, !options.any_length,
                            false, options.json, options.record, options.device, options.trust},
                           console);
}

}  // namespace

CommandRun AddVerify(CLI::App& command) {
  // CLI11 writes into these fields after AddVerify has returned; the callback's share keeps them
  // alive until then.
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kJson | kRecord);
  AddSkipRecordedOption(command, options->device.skip_recorded);
  AddDeviceOption(command, options->device, {"verify", "verified"});
  return [options](Console& console) { return RunVerify(*options, console); };
}

}  // namespace quorvane::cli

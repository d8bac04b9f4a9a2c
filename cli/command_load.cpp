// quorvane-cli load and erase: the two device jobs, as the window runs them.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/list_options.h"
#include "cli/load_dry_run.h"
#include "cli/option_help.h"
#include "cli/station_command.h"

namespace quorvane::cli {
// Declares and runs the `load` and `erase` commands. `AddLoad` and `AddErase` bind command line
// options to a heap-held struct and return a closure; once parsing has filled the struct, the
// closure hands it to `RunLoad` or `RunErase`. Those two refuse bad usage first, then pack the
// options into one request for the station code, which does the device work and gives the outcome.
// The help printers put the option list between their own text and the exit codes.
void PrintLoadHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli load [--any-length] [--skip-same] [--skip-recorded] [--allow-empty]\n"
      "                         [--dry-run] [--json] [--record FILE] [--device DEVICE]...\n"
      "                         [--all] [--query-pattern BYTES] LIST\n"
      "\n"
      "The whole load job: checks and converts the barcode list LIST, brings the device into\n"
      "its loader and writes the lookup image into its flash, reading every chunk back.\n"
      "Prints every message with its time, the percentage, and the lamp's final colour.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintHelpText(
      "\n"
      "With several devices, each line starts with the device's short name (its USB port,\n"
      "else its serial number, else its path), the list is converted once, and the exit\n"
      "status is the worst of the jobs'.\n"
      "\n"
      "With --dry-run nothing is sent to any device and no record is kept: the list is checked\n"
      "as the load would check it, and each device present (every one, unless --device names\n"
      "some) is told as the station's record sees it: holding the list, holding another list,\n"
      "or not known, which the load would read and so restart into its loading mode.\n"
      "\n"
      "Example: quorvane-cli load --all --skip-same --record loads.jsonl barcodes.txt\n",
      to);
  PrintExitCodes(to);
}

void PrintEraseHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli erase --yes [--json] [--record FILE] [--device DEVICE]... [--all]\n"
      "                          [--query-pattern BYTES]\n"
      "\n"
      "The Delete Data job: erases the stored lookup data on the device (the flash sector at\n"
      "0x120000, where every image begins). Without --yes nothing is erased.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintHelpText(
      "\n"
      "Example: quorvane-cli erase --yes --all\n",
      to);
  PrintExitCodes(to);
}

namespace {

Outcome RunLoad(ListOptions& options, bool dry_run, Console& console) {
  if (!TakeList(options, console, kJson | kRecord, "load")) return Outcome::kUsage;
  if (!DevicesFit(options.device, console, "load")) return Outcome::kUsage;
  const StationRequest request{
      "load",       StationTask::kLoad, options.list,   !options.any_length, options.allow_empty,
      options.json, options.record,     options.device, options.trust};
  return dry_run ? RunLoadDryRun(request, console) : RunStationCommand(request, console);
}

struct EraseOptions {
  bool yes = false;
  bool json = false;
  // Catches stray words, so that `RunErase` can answer them with its own message instead of the
  // parser's.
  std::vector<std::string> names;  // erase takes none
  RecordOptions record;
  DeviceOptions device;
};

Outcome RunErase(const EraseOptions& options, Console& console) {
  if (!options.yes || !options.names.empty()) {
    Complain(console, options.names.empty()
                          ? "erase deletes the stored data; confirm with --yes"
                          : "erase takes only --yes, --json, --record FILE, --device DEVICE, "
                            "--all and --query-pattern BYTES");
    TryHelp(console.err, "erase");
    return Outcome::kUsage;
  }
  if (!DevicesFit(options.device, console, "erase")) return Outcome::kUsage;
  return RunStationCommand({"erase",
                            StationTask::kErase,
                            {},
                            true,
                            false,
                            options.json,
                            options.record,
                            options.device,
                            {}},
                           console);
}

}  // namespace

// The parser keeps references into `*options`, and after the return only the closure's shared
// pointer keeps that struct alive. The returned closure must therefore outlive the parsing, not
// just the run.
CommandRun AddLoad(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kJson | kRecord);
  command.add_flag("--skip-same", options->device.skip_same,
                   "read the device's list first and write nothing when it is LIST's");
  AddSkipRecordedOption(command, options->device.skip_recorded);
  AddAllowEmptyOption(command, options->allow_empty);
  // Held by its own shared pointer because `ListOptions` is not given this flag; the closure keeps
  // it alive in the same way.
  auto dry_run = std::make_shared<bool>(false);
  command.add_flag("--dry-run", *dry_run,
                   "send nothing to any device: tell what a load would do to each, by the "
                   "station's record");
  AddDeviceOption(command, options->device, {"load", "loaded"});
  // The flag is dereferenced when the closure runs, not here, where it still has its default
  // false.
  return [options, dry_run](Console& console) { return RunLoad(*options, *dry_run, console); };
}

// Ownership is as in `AddLoad`: the closure holds the struct that the parser writes into.
CommandRun AddErase(CLI::App& command) {
  auto options = std::make_shared<EraseOptions>();
  command.add_flag("--yes", options->yes, "confirm the erase");
  AddJsonOption(command, options->json);
  command.add_option("names", options->names);
  AddRecordOption(command, options->record);
  AddDeviceOption(command, options->device, {"erase", "erased"});
  return [options](Console& console) { return RunErase(*options, console); };
}

}  // namespace quorvane::cli

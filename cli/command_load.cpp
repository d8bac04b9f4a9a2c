// quorvane-cli load and erase: the two device jobs, as the window runs them.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/job_record.h"
#include "cli/list_job.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/rejection_text.h"
#include "cli/station_command.h"
#include "device/hidapi_backend.h"
#include "workflows/jobs.h"

namespace quorvane::cli {
void PrintLoadHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli load [--any-length] [--skip-same] [--allow-empty] [--json]\n"
      "                         [--record FILE] [--device DEVICE]... [--all]\n"
      "                         [--query-pattern BYTES] LIST\n"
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

Outcome RunLoad(ListOptions& options, Console& console) {
  if (const GoOn opened = OpenListJob(options, console, "load", StationTask::kLoad); !opened) {
    return opened.error();
  }
  ListJob job(console, options, "load");
  job.state.skip_same = options.device.skip_same;
  job.state.refuse_empty_list = !options.allow_empty;
  if (const GoOn started = job.Start(); !started) return started.error();
  AppState& state = job.state;
  ConsoleOperator& console_op = job.console;
  KeepingOperator& op = job.op;
  JobRecord& record = job.record;
  const bool done = LoadFileWorker(state, op);
  if (!options.json) {
    console_op.SetVerb(state.load_skipped ? "read" : "wrote");
    console_op.Finish();
    TellRejection(console.out, state.rejection);
    (void)FinishJob(console_op, console.out, done);
  }
  const Outcome outcome = JobOutcome(state, done);
  const char* result = JobResult(state.link, outcome);
  const nlohmann::json image = ImageJson(*state.image);
  const nlohmann::json device = DeviceJson(state.link);
  record.UseListSha256(state.list_sha256);
  const Outcome recorded = record.Finish(outcome, result, image, device, &op, console.err);
  if (options.json) {
    nlohmann::json document = {
        {"command", "load"}, {"result", result}, {"list", JsonName(options.list)},
        {"image", image},    {"device", device}, {"skipped", state.load_skipped.load()}};
    job.PrintDocument(console, std::move(document));
  }
  return recorded;
}

struct EraseOptions {
  bool yes = false;
  bool json = false;
  std::vector<std::string> names;  // erase takes none
  std::string record;
  DeviceOptions device;
};

Outcome RunErase(const EraseOptions& options, Console& console) {
  if (!options.yes || !options.names.empty()) {
    std::fputs(options.names.empty()
                   ? "quorvane-cli: erase deletes the stored data; confirm with --yes\n"
                   : "quorvane-cli: erase takes only --yes, --json, --record FILE, --device "
                     "DEVICE, --all and --query-pattern BYTES\n",
               console.err);
    TryHelp(console.err, "erase");
    return Outcome::kUsage;
  }
  if (!DevicesFit(options.device, console.err, "erase")) return Outcome::kUsage;
  if (options.device.Several()) {
    return RunStationCommand({"erase",
                              StationTask::kErase,
                              {},
                              true,
                              false,
                              options.json,
                              options.record,
                              options.device},
                             console);
  }
  DeviceJob job(console);
  JobRecord record(options.record, "erase");
  if (const GoOn started = StartDeviceJob(job, record, options.device, {}, console.err); !started) {
    return started.error();
  }
  ConsoleOperator console_op(console.out, JobStyle(console.out));
  SilentOperator silent;
  KeepingOperator op(options.json ? static_cast<Operator&>(silent) : console_op);
  const bool done = DeleteDataWorker(job.state, op);
  if (!options.json) (void)FinishJob(console_op, console.out, done);
  const Outcome outcome = JobOutcome(job.state, done);
  const char* result = JobResult(job.state.link, outcome);
  const nlohmann::json device = DeviceJson(job.state.link);
  const Outcome recorded = record.Finish(outcome, result, nullptr, device, &op, console.err);
  if (options.json) {
    nlohmann::json document = {{"command", "erase"}, {"result", result},
                               {"device", device},   {"lamp", LampName(op.lamp())},
                               {"log", LogJson(op)}, {"record", record.status()}};
    AddDeviceEntry(document, job.state.link);
    PrintJson(console, document);
  }
  return recorded;
}

}  // namespace

CommandRun AddLoad(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kJson | kRecord);
  command.add_flag("--skip-same", options->device.skip_same,
                   "read the device's list first and write nothing when it is LIST's");
  AddAllowEmptyOption(command, options->allow_empty);
  AddDeviceOption(command, options->device, {"load", "loaded"});
  return [options](Console& console) { return RunLoad(*options, console); };
}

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

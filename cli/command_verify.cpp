// quorvane-cli verify: whether the device holds a barcode list, read back without writing.
#include <CLI/CLI.hpp>

#include "base/hex.h"

#include <memory>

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

void PrintVerifyHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli verify [--any-length] [--json] [--record FILE] [--device DEVICE]...\n"
      "                           [--all] [--query-pattern BYTES] LIST\n"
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

// The result word: "ok", "different", or why there is no verdict.
const char* VerifyResult(const DeviceLink& link, Outcome outcome, const VerifyOutcome& verify) {
  if (outcome == Outcome::kFailure && verify.result == ReadBackResult::kRead) return "different";
  return JobResult(link, outcome);
}

Outcome RunVerify(ListOptions& options, Console& console) {
  if (const GoOn opened = OpenListJob(options, console, "verify", StationTask::kVerify); !opened) {
    return opened.error();
  }
  ListJob job(console, options, "verify");
  if (const GoOn started = job.Start(); !started) return started.error();
  AppState& state = job.state;
  ConsoleOperator& console_op = job.console;
  KeepingOperator& op = job.op;
  JobRecord& record = job.record;
  console_op.SetVerb("read");
  const VerifyOutcome outcome = VerifyFileWorker(state, op);
  const nlohmann::json image = ImageJson(*state.image);
  const nlohmann::json device = DeviceJson(state.link);
  const Outcome ended = JobOutcome(state, outcome.Same());
  const char* result = VerifyResult(state.link, ended, outcome);
  if (!options.json) {
    console_op.Finish();
    TellRejection(console.out, state.rejection);
    (void)FinishJob(console_op, console.out, outcome.Same());
  }
  record.UseListSha256(state.list_sha256);
  const Outcome recorded = record.Finish(ended, result, image, device, &op, console.err);
  if (!options.json) return recorded;
  nlohmann::json document = {{"command", "verify"},
                             {"result", result},
                             {"list", JsonName(options.list)},
                             {"image", image},
                             {"device", device}};
  document.update(VerifyJson(*state.image, outcome));
  job.PrintDocument(console, std::move(document));
  return recorded;
}

}  // namespace

CommandRun AddVerify(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kJson | kRecord);
  AddDeviceOption(command, options->device, {"verify", "verified"});
  return [options](Console& console) { return RunVerify(*options, console); };
}

}  // namespace quorvane::cli

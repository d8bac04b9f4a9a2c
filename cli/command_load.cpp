// quorvane-cli load and erase: the two device jobs, as the window runs them.
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "device/hidapi_backend.h"
#include "workflows/jobs.h"

namespace quorvane::cli {
void PrintLoadHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli load [--any-length] [--record FILE] LIST\n"
      "\n"
      "The whole load job: checks and converts the barcode list LIST, brings the device into\n"
      "its loader and writes the lookup image into its flash, reading every chunk back.\n"
      "Prints every message with its time, the percentage, and the lamp's final colour.\n"
      "\n"
      "  --any-length     accept barcodes of 1 to 13 bytes (default: exactly 13)\n"
      "  --record FILE    append one JSON line for the run to FILE (an audit trail)\n"
      "\n"
      "Exit status: 0 loaded, 1 the job failed, 2 usage error.\n",
      to);
}

void PrintEraseHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli erase --yes [--record FILE]\n"
      "\n"
      "The Delete Data job: erases the stored lookup data on the device (the flash sector at\n"
      "0x120000, where every image begins). Without --yes nothing is erased.\n"
      "\n"
      "Exit status: 0 erased, 1 the job failed, 2 usage error.\n",
      to);
}

Outcome RunLoad(Args args, Console& console) {
  ListOptions options;
  if (!ParseListOptions(args, options, console.err, kRecord)) {
    PrintLoadHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  AppState state(backend);
  state.Require13Digits = !options.any_length;
  ConsoleOperator console_op(console.out, JobStyle(console.out), options.list);
  KeepingOperator op(console_op);
  const bool done = LoadFileWorker(state, op);
  RecordRun(options.record,
            RecordLine("load", options.list, ImageJson(*state.image), DeviceJson(state.link),
                       done ? "loaded" : "failed", op),
            console.err);
  return FinishJob(console_op, console.out, done);
}

Outcome RunErase(Args args, Console& console) {
  // "--" may end the options; erase takes no names after it.
  bool yes = false;
  bool unknown = false;
  std::string record;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      yes = true;
    } else if (args[i] == "--record" && i + 1 < args.size()) {
      record = args[++i];
    } else if (!(args[i] == "--" && i + 1 == args.size())) {
      unknown = true;
    }
  }
  if (!yes || unknown) {
    std::fputs(!unknown ? "quorvane-cli: erase deletes the stored data; confirm with --yes\n"
                        : "quorvane-cli: erase takes only --yes and --record FILE\n",
               console.err);
    PrintEraseHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  AppState state(backend);
  ConsoleOperator console_op(console.out, JobStyle(console.out));
  KeepingOperator op(console_op);
  const bool done = DeleteDataWorker(state, op);
  RecordRun(
      record,
      RecordLine("erase", "", nullptr, DeviceJson(state.link), done ? "erased" : "failed", op),
      console.err);
  return FinishJob(console_op, console.out, done);
}

}  // namespace quorvane::cli

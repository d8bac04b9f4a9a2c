// quorvane-cli load and erase: the two device jobs, as the window runs them.
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/list_options.h"
#include "device/hidapi_backend.h"
#include "workflows/jobs.h"

namespace quorvane::cli {

void PrintLoadHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli load [--any-length] LIST\n"
      "\n"
      "The whole load job: checks and converts the barcode list LIST, brings the device into\n"
      "its loader and writes the lookup image into its flash, reading every chunk back.\n"
      "Prints every message with its time, the percentage, and the lamp's final colour.\n"
      "\n"
      "  --any-length  accept barcodes of 1 to 13 bytes (default: exactly 13)\n"
      "\n"
      "Exit status: 0 loaded, 1 the job failed, 2 usage error.\n",
      to);
}

void PrintEraseHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli erase --yes\n"
      "\n"
      "The Delete Data job: erases the stored lookup data on the device (the flash sector at\n"
      "0x120000, where every image begins). Without --yes nothing is erased.\n"
      "\n"
      "Exit status: 0 erased, 1 the job failed, 2 usage error.\n",
      to);
}

Outcome RunLoad(Args args, Console& console) {
  ListOptions options;
  if (!ParseListOptions(args, options, console.err)) {
    PrintLoadHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  AppState state(backend);
  state.Require13Digits = !options.any_length;
  ConsoleOperator op(console.out, JobStyle(console.out), options.list);
  const bool done = LoadFileWorker(state, op);
  return FinishJob(op, console.out, done);
}

Outcome RunErase(Args args, Console& console) {
  // "--" may end the options; erase takes no names after it.
  if (!args.empty() && args.back() == "--") args = args.first(args.size() - 1);
  const bool yes = args.size() == 1 && args[0] == "--yes";
  if (!yes) {
    std::fputs(args.empty() ? "quorvane-cli: erase deletes the stored data; confirm with --yes\n"
                            : "quorvane-cli: erase takes only --yes\n",
               console.err);
    PrintEraseHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  AppState state(backend);
  ConsoleOperator op(console.out, JobStyle(console.out));
  const bool done = DeleteDataWorker(state, op);
  return FinishJob(op, console.out, done);
}

}  // namespace quorvane::cli

// quorvane-cli verify: whether the device holds a barcode list, read back without writing.
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/list_options.h"
#include "device/hidapi_backend.h"
#include "workflows/jobs.h"

namespace quorvane::cli {

void PrintVerifyHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli verify [--any-length] LIST\n"
      "\n"
      "Checks and converts the barcode list LIST as 'load' does, brings the device into a\n"
      "state that takes frames, reads its lookup data back chunk by chunk (nothing is erased\n"
      "or written) and compares it with the list's image. Tells either that the device holds\n"
      "this list, with its barcode count, length and CRC, or where it first differs (which\n"
      "barcode's record or which index entry, and the flash address) and how many chunks\n"
      "differ in all.\n"
      "\n"
      "  --any-length  accept barcodes of 1 to 13 bytes (default: exactly 13)\n"
      "\n"
      "Exit status: 0 the device holds the list, 1 it differs or the job failed, 2 usage error.\n",
      to);
}

Outcome RunVerify(Args args, Console& console) {
  ListOptions options;
  if (!ParseListOptions(args, options, console.err)) {
    PrintVerifyHelp(console.err);
    return Outcome::kUsage;
  }
  HidapiBackend backend;
  AppState state(backend);
  state.Require13Digits = !options.any_length;
  ConsoleOperator op(console.out, JobStyle(console.out), options.list);
  const VerifyOutcome outcome = VerifyFileWorker(state, op);
  return FinishJob(op, console.out, outcome.Same());
}

}  // namespace quorvane::cli

// quorvane-cli check: read and check a barcode list, telling every finding.
#include <atomic>
#include <string>

#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/list_options.h"
#include "convert/barcode_list.h"

namespace quorvane::cli {

void PrintCheckHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli check [--any-length] LIST\n"
      "\n"
      "Reads the barcode list LIST and checks it as a load would: size, barcode lengths,\n"
      "number of barcodes and duplicates. Prints every message on its own line.\n"
      "\n"
      "  --any-length  accept barcodes of 1 to 13 bytes (default: exactly 13)\n"
      "\n"
      "Exit status: 0 accepted, 1 rejected, 2 usage error.\n",
      to);
}

Outcome RunCheck(Args args, Console& console) {
  ListOptions options;
  if (!ParseListOptions(args, options, console.err)) {
    PrintCheckHelp(console.err);
    return Outcome::kUsage;
  }
  ConsoleOperator op(console.out);
  const std::atomic<bool> require_13_digits = !options.any_length;
  FileProblem problem = FileProblem::kNone;
  const auto entries = ReadBarcodeList(options.list, require_13_digits, op, &problem);
  return entries ? Outcome::kSuccess : ListRefusal(problem);
}

}  // namespace quorvane::cli

// quorvane-cli build: check a barcode list and write its lookup image to a file.
#include <CLI/CLI.hpp>

#include <atomic>
#include <memory>

#include "base/atomic_file.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/rejection_text.h"
#include "cli/terminal_text.h"
#include "convert/conversion.h"
#include "convert/lookup_image.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {

void PrintBuildHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli build [--any-length] LIST -o IMAGE\n"
      "\n"
      "Checks the barcode list LIST as 'check' does, then writes its lookup image (header and\n"
      "data region) to IMAGE. IMAGE is replaced whole or not at all; after a rejection\n"
      "nothing is written.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

// Nothing is written until the options, the output name, the trust settings, the signature and the
// conversion have all passed, so an early return leaves a file already at the target as it was.
// Keep the write as the last step that can fail the command.
Outcome RunBuild(ListOptions& options, Console& console) {
  if (!TakeList(options, console, kOutput, "build")) return Outcome::kUsage;
  const auto target = ResolveOutputFile(options.output, options.list);
  if (!target) {
    Complain(console, NameForTerminal(target.error().message));
    return Outcome::kIoError;
  }
  const auto trust = TakeTrust(options.trust, false, console);
  if (!trust) return Outcome::kIoError;
  ConsoleOperator op(console.out);
  // A value here means the signature check refused the list, and the conversion is then never
  // started. This refusal is always kFailure, while one from the conversion gets its outcome from
  // the rejection's file_problem.
  if (auto refused = TellSignature(options.list, *trust, op)) {
    TellRejection(console.out, *refused, console.language);
    return Outcome::kFailure;
  }
  const std::atomic<bool> require_13_digits = !options.any_length;
  ListRejection rejection;
  const auto image = std::make_unique<LookupImage>();
  if (ConvertList(options.list, require_13_digits, op, *image, &rejection) ==
      ConversionResult::kRejected) {
    TellRejection(console.out, rejection, console.language);
    return ListRefusal(rejection.file_problem);
  }

  const auto built = image->Built();
  if (const Status written = WriteFileAtomically(target.value(), built); !written) {
    Complain(console, NameForTerminal(written.error().message));
    return Outcome::kIoError;
  }
  const std::string shown = NameForTerminal(options.output);
  // The name is shown as the user typed it, but the bytes went to the resolved target.
  std::fprintf(console.out, "Wrote %zu bytes to %s\n", built.size(), shown.c_str());
  // Buffered output may fail only when flushed, and ferror also catches an earlier failed print.
  // The image is already in place by then, so a lost report is told on the error stream and the
  // outcome stays kSuccess.
  if (std::fflush(console.out) != 0 || std::ferror(console.out)) {
    Complain(console, "the image was written to " + shown + "; its report was lost");
  }
  return Outcome::kSuccess;
}

}  // namespace

CommandRun AddBuild(CLI::App& command) {
  // Parsing fills these options after this function has returned, so they live on the heap and the
  // returned function shares their ownership. The kOutput given here must match the one RunBuild
  // gives to TakeList.
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kOutput);
  return [options](Console& console) { return RunBuild(*options, console); };
}

}  // namespace quorvane::cli

// quorvane-cli check: read and check a barcode list, telling every finding.
#include <CLI/CLI.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/json_output.h"
#include "cli/keeping_operator.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/rejection_text.h"
#include "convert/barcode_list.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {

void PrintCheckHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli check [--any-length] [--json] LIST\n"
      "\n"
      "Reads the barcode list LIST and checks it as a load would: size, barcode lengths,\n"
      "number of barcodes and duplicates. Prints every message on its own line.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

Outcome RunCheck(ListOptions& options, Console& console) {
  if (!TakeList(options, console, kJson, "check")) return Outcome::kUsage;
  const auto trust = TakeTrust(options.trust, false, console);
  if (!trust) return Outcome::kIoError;
  ConsoleOperator console_op(console.out);
  SilentOperator silent;
  // With --json the texts are kept but not printed, since the output stream must hold a single
  // JSON document; LogJson reads them back from this operator below. The cast gives both branches
  // the common type Operator, as the two classes would otherwise not fit one conditional
  // expression.
  KeepingOperator op(options.json ? static_cast<Operator&>(silent) : console_op);
  const std::atomic<bool> require_13_digits = !options.any_length;
  ListRejection rejection;
  std::optional<BarcodeList> entries;
  // After a refused signature the barcodes are not read at all: `entries` stays empty, which the
  // code below takes as a rejection.
  if (auto refused = TellSignature(options.list, *trust, op)) {
    rejection = std::move(*refused);
  } else {
    entries = ReadBarcodeList(options.list, require_13_digits, op, &rejection);
  }
  // The test is whether a list came back, not whether it has entries: a returned list of 0
  // barcodes would count as accepted.
  const Outcome outcome = entries ? Outcome::kSuccess : ListRefusal(rejection.file_problem);
  if (options.json) {
    nlohmann::json document = {
        {"command", "check"},
        {"result", outcome == Outcome::kFailure ? "rejected" : ResultWord(outcome)},
        {"list", JsonName(options.list)},
        {"verdict", entries ? "accepted" : "rejected"},
        {"barcodes", entries ? nlohmann::json(entries->size()) : nlohmann::json(nullptr)},
        {"log", LogJson(op)}};
    // update() replaces keys of the same name, so RejectionJson wins over the fields set above. It
    // is called after an acceptance too, as TellRejection is in the other branch, so both must
    // cope with a rejection that nothing refused.
    document.update(RejectionJson(rejection));
    PrintJson(console, document);
  } else {
    TellRejection(console.out, rejection, console.language);
  }
  return outcome;
}

}  // namespace

CommandRun AddCheck(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  AddListOptions(command, *options, kJson);
  // get_option throws if the option is not registered, so AddListOptions with kJson has to run
  // first. Only the description is changed; the flag stays bound to the same field.
  command.get_option("--json")->description(
      "print one JSON document: verdict, barcode count and the texts");
  return [options](Console& console) { return RunCheck(*options, console); };
}

}  // namespace quorvane::cli

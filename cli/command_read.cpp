// quorvane-cli read: the device's lookup data read back into a flash dump.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/inspect_report.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/job_words.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "convert/lookup_image.h"
#include "device/hidapi_backend.h"
#include "workflows/jobs.h"
#include "workflows/station.h"

namespace quorvane::cli {

// Reads the lookup data of one device, writes it as a flash dump and inspects the result.
// `RunRead` checks usage and the output path before it touches a device, then runs a single read
// job through a station. The bytes read are written first and judged afterwards, so a damaged
// region still leaves a dump behind. The local function `tell` settles the outcome and prints the
// closing text or JSON, except where the dump cannot be written.
void PrintReadHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli read [--json] [--device DEVICE] -o FILE\n"
      "\n"
      "Brings the device into a state that takes frames and reads its lookup data back, as\n"
      "far as the data's own length fields tell (a blank or damaged region is read for its\n"
      "fixed part only, and said so). Writes it as a flash dump that 'inspect --flash' takes:\n"
      "the data at 0x120000 of a 2 MiB file, 0xFF elsewhere, replaced whole or not at all.\n"
      "Then prints what 'inspect --flash' tells of it.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

struct ReadOptions {
  std::string output;
  bool json = false;
  // Holds stray words, so that `RunRead` can refuse them with its own message.
  std::vector<std::string> names;  // read takes none
  DeviceOptions device;
};

// Refuses words read does not take, before anything is touched.
std::optional<Outcome> RefusedWords(const ReadOptions& options, Console& console) {
  const char* complaint = nullptr;
  if (!options.names.empty()) {
    complaint = "read takes only -o FILE, --json, --device and --query-pattern";
  } else if (options.device.devices.size() > 1) {
    complaint = "read reads one device; name it with one --device";
  } else if (options.output.empty()) {
    complaint = "no flash dump given (-o FILE)";
  }
  if (complaint == nullptr) return std::nullopt;
  Complain(console, complaint);
  TryHelp(console.err, "read");
  return Outcome::kUsage;
}

// The document's "devices": the one device read, by its name, with its device, result, lamp
// and log; none where the job found no device.
void AddDevices(nlohmann::json& document, const JobReport& job) {
  nlohmann::json devices = nlohmann::json::array();
  if (!job.name.empty()) {
    nlohmann::json device = {{"name", JsonName(job.name)}};
    for (const char* field : {"device", "result", "lamp", "log"}) {
      if (document.contains(field)) device[field] = document[field];
    }
    devices.push_back(std::move(device));
  }
  document["devices"] = std::move(devices);
}

// A read job's end and where its dump goes, told as text or as one document.
struct ReadEnd {
  const ReadOptions& options;
  Console& console;
  ConsoleOperator& console_op;
  KeepingOperator& op;
  JobReport& job;

  // `done`: the dump holds intact data.
  Outcome Tell(const nlohmann::json& dump, bool done) {
    if (!done && job.Done()) job.ending = JobEnding::kFailed;  // read, but damaged
    const Outcome outcome = OutcomeOf(job);
    if (!options.json) {
      (void)FinishJob(console_op, console.out, done);
      return outcome;
    }
    const RegionReadOutcome& read = *job.read;
    const char* verdict = done                                   ? "intact"
                          : read.result == ReadBackResult::kRead ? "damaged"
                                                                 : "failed";
    // A device another program keeps is busy, as every command tells it.
    const bool busy = job.ending == JobEnding::kBusyElsewhere;
    nlohmann::json document = Document(busy                           ? ResultOf(job)
                                       : outcome != Outcome::kFailure ? ResultWord(outcome)
                                                                      : verdict);
    document.update({{"verdict", verdict},
                     {"fixed_part_only", read.fixed_part_only},
                     {"dump", dump},
                     {"lamp", LampName(op.lamp())}});
    if (document["result"] != "ok") document["plain"] = PlainJson(job);
    AddDevices(document, job);
    PrintJson(console, document);
    return outcome;
  }

  Outcome NotSaved(const std::string& message) {
    Complain(console, NameForTerminal(message));
    if (options.json) {
      nlohmann::json document = Document("io-error");
      document["message"] = message;
      AddDevices(document, job);
      PrintJson(console, document);
    }
    return Outcome::kIoError;
  }

  // What every read document holds: its result, the file, the device and the log.
  nlohmann::json Document(const char* result) const {
    return {{"command", "read"},
            {"result", result},
            {"file", JsonName(options.output)},
            {"device", FoundJson(job)},
            {"log", LogJson(op)}};
  }
};

// The data read saved as a flash dump at `target`, then told with what inspect makes of it.
Outcome SaveRead(ReadEnd& end, const std::string& target) {
  const RegionReadOutcome& read = *end.job.read;
  if (read.result != ReadBackResult::kRead) return end.Tell(nullptr, false);
  const std::vector<std::uint8_t> dump = FlashDumpOf(read);
  if (const Status written = WriteFileAtomically(target, dump); !written) {
    return end.NotSaved(written.error().message);
  }
  const InspectReport report = Inspect(dump, /*flash=*/true, {});
  end.op.SetLamp(report.Ok() ? Lamp::Success : Lamp::Failure);
  if (end.options.json) return end.Tell(InspectJson(report), report.Ok());
  end.console_op.Finish();
  (void)PrintInspectReport(end.console.out, end.options.output, report);
  return end.Tell(nullptr, report.Ok());
}

Outcome RunRead(const ReadOptions& options, Console& console) {
  if (const auto refused = RefusedWords(options, console)) return *refused;
  const auto target = ResolveOutputFile(options.output, "");
  if (!target) {
    Complain(console, NameForTerminal(target.error().message));
    return Outcome::kIoError;
  }
  StationSettings settings;
  if (!TakeQueryPattern(options.device, settings.query_pattern, console)) {
    return Outcome::kUsage;
  }
  std::optional<HidapiBackend> system;
  Station station(BackendOf(console, system), settings);
  const StationChoice choice = ChooseOneDevice(station.roster(), options.device.Single());
  if (const auto refused = RefusalOf(choice)) {
    JobRecord no_record = JobRecord::Off("read");
    return EndRefused(*refused, no_record, console);
  }
  station.SetUp(choice, {});
  ConsoleOperator console_op(console.out, JobStyle(console.out, console.language));
  SilentOperator silent;
  KeepingOperator op(options.json ? static_cast<Operator&>(silent) : console_op);
  std::vector<JobReport> reports;
  {
    InterruptListener interrupts(station.stop());  // Ctrl+C stops the job at a frame boundary
    reports =
        station.Run(StationTask::kRead, nullptr, [&](std::size_t) -> Operator& { return op; });
  }
  ReadEnd end{options, console, console_op, op, reports.front()};
  return SaveRead(end, target.value());
}

}  // namespace

// The closure shares ownership of the options the parser writes into, so it has to be kept until
// parsing is over.
CommandRun AddRead(CLI::App& command) {
  auto options = std::make_shared<ReadOptions>();
  command.add_option("-o,--output", options->output, "the flash dump to write")->type_name("FILE");
  AddJsonOption(command, options->json);
  command.add_option("names", options->names);
  AddDeviceOption(command, options->device, {});
  return [options](Console& console) { return RunRead(*options, console); };
}

}  // namespace quorvane::cli

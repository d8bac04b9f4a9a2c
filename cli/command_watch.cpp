// quorvane-cli watch: armed with a list, loads each barcode device as it is plugged in.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/silent_operator.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/device_choice.h"
#include "cli/interrupt.h"
#include "cli/job_record.h"
#include "cli/job_words.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/rejection_text.h"
#include "cli/station_command.h"
#include "cli/station_console.h"
#include "cli/terminal_text.h"
#include "workflows/armed.h"
#include "workflows/download.h"
#include "workflows/prepared_list.h"
#include "workflows/workflow_messages.h"

namespace quorvane::cli {

void PrintWatchHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli watch [--any-length] [--allow-empty] [--count N]\n"
      "                          [--timeout SECONDS] [--only DEVICE]... [--record FILE] [--json]\n"
      "                          [--query-pattern BYTES] LIST\n"
      "\n"
      "Armed mode: checks and converts the barcode list LIST once, then watches for barcode\n"
      "devices (every 500 ms) and loads each one that appears, those present at the start\n"
      "included, side by side. A device that already holds the list is left as it is. A\n"
      "device is loaded again only after it was unplugged and plugged in again; one that\n"
      "leaves its loader and comes back within 5 s after a load that succeeded, with the same\n"
      "serial number, on the same port (where none is told: at the same path, while no other\n"
      "device tells that serial) is the one just loaded, not a new one; any other is read\n"
      "first and written only where it does not hold the list. A device plugged in as its loader "
      "needs\n"
      "the list as well: it is loaded once no job is under way.\n"
      "\n",
      to);
  PrintOptionHelp(command, to);
  PrintHelpText(
      "\n"
      "Ctrl+C disarms: jobs under way stop at their next frame boundary. Running out of\n"
      "time before --count is reached counts as a failure (1).\n"
      "\n"
      "Example: quorvane-cli watch --count 10 --record loads.jsonl barcodes.txt\n",
      to);
  PrintExitCodes(to);
}

namespace {

struct WatchOptions {
  ListOptions list;
  std::size_t count = 0;
  double timeout = 0;
  std::vector<std::string> only;
};

const char* ArrivalWord(Arrival arrival) {
  switch (arrival) {
    case Arrival::kLoading:
      return "loading";
    case Arrival::kNotAllowed:
      return "not-allowed";
    case Arrival::kCameBack:
      return "came-back";
    case Arrival::kWaiting:
      return "waiting";
  }
  return "loading";
}

const char* ArrivalText(Arrival arrival) {
  switch (arrival) {
    case Arrival::kLoading:
      return "plugged in: loading it";
    case Arrival::kNotAllowed:
      return "plugged in, not among the devices --only names: left alone";
    case Arrival::kCameBack:
      return "back from its loading mode: already done";
    case Arrival::kWaiting:
      return "plugged in: waiting, as every device --count allows is being loaded";
  }
  return "";
}

// What the watch tells, as lines or JSON Lines; one record line per job.
class WatchTeller : public ArmedObserver {
 public:
  WatchTeller(Console& console, const WatchOptions& options, const nlohmann::json& image,
              const PreparedList& list, const std::vector<KeepingOperator::Entry>& conversion)
      : console_(console),
        options_(options),
        image_(image),
        list_(list),
        conversion_(conversion),
        out_(console, {options.list.json, false, options.list.json}) {}

  void Added(const PresentDevice& device, const std::string& name, Arrival arrival) override {
    if (options_.list.json) {
      out_.Json({{"event", "device-added"},
                 {"name", JsonName(name)},
                 {"device", PresentDeviceJson(device)},
                 {"action", ArrivalWord(arrival)}});
      return;
    }
    out_.Line(std::string(ArrivalText(arrival)) + " (" + DeviceLine(device) + ")", name);
  }

  void Removed(const PresentDevice& device, const std::string& name) override {
    if (options_.list.json) {
      out_.Json({{"event", "device-removed"},
                 {"name", JsonName(name)},
                 {"device", PresentDeviceJson(device)}});
      return;
    }
    out_.Line("unplugged", name);
  }

  Operator& Started(const StationJob& job) override {
    TellListChanged();
    if (options_.list.json) out_.Json({{"event", "job-started"}, {"name", JsonName(job.name())}});
    keeping_.push_back(
        std::make_unique<KeepingOperator>(out_.AddDevice(job.name(), options_.list.list)));
    keeping_.back()->Keep(conversion_);
    by_job_.push_back(&job);
    return *keeping_.back();
  }

  void Ended(const StationJob& job) override {
    KeepingOperator* op = nullptr;
    for (std::size_t i = 0; i < by_job_.size(); ++i) {
      if (by_job_[i] == &job) op = keeping_[i].get();
    }
    const JobReport& report = job.report();
    const char* result = ResultOf(report);
    JobRecord record(options_.list.record, "load", options_.list.list);
    record.UseListSha256(list_.sha256);
    if (!list_.signed_by.empty()) record.Also("signed_by", list_.signed_by);
    (void)record.Prepare({});
    record.Also("device_key", JsonName(report.name));
    record.Also("skipped", report.ending == JobEnding::kSkipped);
    const nlohmann::json device = FoundJson(report);
    worst_ =
        Worse(worst_, record.Finish(OutcomeOf(report), result, image_, device, op, console_.err));
    reports_.push_back(report);
    if (options_.list.json) {
      nlohmann::json event = {{"event", "job-ended"},
                              {"name", JsonName(job.name())},
                              {"device", device},
                              {"result", result},
                              {"skipped", report.ending == JobEnding::kSkipped},
                              {"lamp", LampName(op->lamp())},
                              {"log", LogJson(*op)},
                              {"record", record.status()}};
      if (std::string_view(result) != "ok") event["plain"] = PlainJson(*op);
      out_.Json(event);
      return;
    }
    out_.SetState(job.name(), StateWord(report));
    out_.Line(std::string("Lamp: ") + LampWords(op->lamp()), job.name());
  }

  StationConsole& out() { return out_; }
  Outcome worst() const { return worst_; }
  StationTally tally() const { return TallyOf(reports_); }

 private:
  // Once the list file no longer holds what was armed, says so once: every device still gets
  // the list as it was read.
  void TellListChanged() {
    if (told_list_changed_ || !ListFileChanged(list_)) return;
    told_list_changed_ = true;
    if (options_.list.json) {
      out_.Json({{"event", "list-changed"},
                 {"list", JsonName(options_.list.list)},
                 {"sha256", list_.sha256}});
      return;
    }
    out_.Line(messages::ListFileChanged(list_.sha256));
  }

  Console& console_;
  const WatchOptions& options_;
  const nlohmann::json& image_;
  const PreparedList& list_;  // as it was read and armed
  bool told_list_changed_ = false;
  const std::vector<KeepingOperator::Entry>& conversion_;
  StationConsole out_;
  std::vector<std::unique_ptr<KeepingOperator>> keeping_;
  std::vector<const StationJob*> by_job_;
  Outcome worst_ = Outcome::kSuccess;
  std::vector<JobReport> reports_;
};

const char* EndWord(ArmedEnd end) {
  switch (end) {
    case ArmedEnd::kCount:
      return "count";
    case ArmedEnd::kTimeout:
      return "timeout";
    case ArmedEnd::kStopped:
      return "interrupted";
  }
  return "interrupted";
}

Outcome RunWatch(WatchOptions& options, Console& console) {
  ListOptions& list = options.list;
  if (!TakeList(list, console.err, kJson | kRecord, "watch")) return Outcome::kUsage;
  if (options.timeout < 0 || options.timeout > 1e7) {
    std::fputs("quorvane-cli: --timeout takes a number of seconds\n", console.err);
    TryHelp(console.err, "watch");
    return Outcome::kUsage;
  }
  StationSettings settings;
  if (!TakeQueryPattern(list.device, settings.query_pattern, console.err)) return Outcome::kUsage;
  const auto trust = TakeTrust(list.trust, true, console.err);
  if (!trust) return Outcome::kIoError;
  JobRecord check(list.record, "load", list.list);
  if (const Status target = check.Prepare({list.list}); !target) {
    std::fprintf(console.err, "quorvane-cli: cannot keep the record: %s\n",
                 NameForTerminal(target.error().message).c_str());
    return Outcome::kIoError;
  }
  // The list is read and checked once, before arming: a rejected one arms nothing.
  SilentOperator silent;
  ConsoleOperator plain(console.out, JobStyle(console.out), list.list);
  KeepingOperator converting(list.json ? static_cast<Operator&>(silent) : plain);
  const std::atomic<bool> require_13_digits{!list.any_length};
  auto prepared =
      PrepareList(list.list, {require_13_digits, !list.allow_empty, &*trust}, converting);
  if (!prepared) {
    const ListRejection& rejection = prepared.error();
    const char* word = nullptr;
    const Outcome recorded =
        EndRejectedList(console, list.json, rejection, converting, check, word);
    if (list.json) {
      nlohmann::json event = {{"event", "disarmed"},
                              {"result", word},
                              {"list", JsonName(list.list)},
                              {"log", LogJson(converting)}};
      event.update(RejectionJson(rejection));
      PrintJsonLine(console, event);
    }
    return recorded;
  }
  const LookupImage& image = *prepared.value().image;
  const nlohmann::json image_json = ImageJson(image);

  std::optional<HidapiBackend> system;
  HidBackend& backend = BackendOf(console, system);
  ArmedOptions armed;
  armed.only = options.only;
  armed.count = options.count;
  armed.timeout = std::chrono::milliseconds(static_cast<long long>(options.timeout * 1000));
  WatchTeller teller(console, options, image_json, prepared.value(), converting.entries());
  const std::string figures = std::to_string(BarcodeCount(image)) + " barcodes, " +
                              std::to_string(image.DataLength()) + " bytes, CRC " +
                              HexText(image.HeaderCrc(), 8);
  if (list.json) {
    teller.out().Json({{"event", "armed"}, {"list", JsonName(list.list)}, {"image", image_json}});
  } else {
    teller.out().Line("Armed with " + NameForTerminal(list.list) + ": " + figures +
                      ". Plug devices in; Ctrl+C disarms.");
  }
  if (!options.only.empty()) {
    const std::vector<PresentDevice> present = ListDevices(backend, settings.vendor_id);
    bool any = false;
    for (const std::string& name : options.only) {
      any = any || ChooseDevice(present, name).kind == DeviceChoice::Kind::kFound;
    }
    if (!any)
      teller.out().Line("None of the devices --only names is present yet: waiting for them.");
  }
  StopRequest stop;
  ArmedEnd end;
  {
    InterruptListener interrupts(stop);
    end = RunArmed(backend, settings, image, armed, stop, teller);
  }
  teller.out().Finish();
  Outcome outcome = teller.worst();
  if (end == ArmedEnd::kStopped) {
    outcome = Outcome::kInterrupted;
  } else if (end == ArmedEnd::kTimeout && options.count > 0) {
    outcome = Worse(outcome, Outcome::kFailure);
  }
  const StationTally tally = teller.tally();
  if (list.json) {
    teller.out().Json({{"event", "disarmed"},
                       {"result", ResultWord(outcome)},
                       {"reason", EndWord(end)},
                       {"written", tally.done},
                       {"skipped", tally.skipped},
                       {"failed", tally.failed}});
  } else {
    teller.out().Line("Disarmed (" + std::string(EndWord(end)) + "): " +
                      std::to_string(tally.done) + " written, " + std::to_string(tally.skipped) +
                      " already held the list, " + std::to_string(tally.failed) + " failed.");
  }
  return outcome;
}

}  // namespace

CommandRun AddWatch(CLI::App& command) {
  auto options = std::make_shared<WatchOptions>();
  AddListOptions(command, options->list, kJson | kRecord);
  AddAllowEmptyOption(command, options->list.allow_empty);
  command.get_option("--json")->description(
      "print JSON Lines events instead of the texts: armed, device-added, job-started, "
      "progress (every 10 %), job-ended, device-removed, list-changed, disarmed");
  command.get_option("--record")->description("append one JSON line per device job to FILE");
  command
      .add_option("--count", options->count,
                  "end once N devices were written (those left as they were and those that "
                  "failed do not count); a device plugged in while N jobs are under way waits")
      ->type_name("N");
  command
      .add_option("--timeout", options->timeout, "end after this long; jobs under way finish first")
      ->type_name("SECONDS");
  command
      .add_option("--only", options->only,
                  "load only this device, by path, USB port or serial number; may be given "
                  "more than once")
      ->type_name("DEVICE")
      ->allow_extra_args(false);
  AddQueryPatternOption(command, options->list.device.query_pattern);
  return [options](Console& console) { return RunWatch(*options, console); };
}

}  // namespace quorvane::cli

// quorvane-cli watch: armed with a list, loads each barcode device as it is plugged in.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/silent_operator.h"
#include "base/translatable.h"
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
#include "records/station_log.h"
#include "workflows/armed.h"
#include "workflows/download.h"
#include "workflows/inbox.h"
#include "workflows/inbox_list.h"
#include "workflows/prepared_list.h"
#include "workflows/workflow_messages.h"

namespace quorvane::cli {

// Keeps a station armed with a list and reports, as text or JSON Lines, what happens while devices
// come and go. RunWatch prepares options, inbox, record and first list in that order, then hands
// control to RunArmed. From there calls come back to WatchTeller for devices and jobs and, with an
// inbox, to Deliveries for new lists. The two share the armed lists: a delivery is armed in the
// teller before the station gets it, so the teller can find the list of any job. EndWatch joins
// their outcomes into the exit status.
void PrintWatchHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli watch [--any-length] [--allow-empty] [--count N]\n"
      "                          [--timeout SECONDS] [--only DEVICE]... [--record FILE] [--json]\n"
      "                          [--query-pattern BYTES] [--inbox DIR] [LIST]\n"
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
      "\n"
      "With --inbox DIR, a list delivered into DIR (the list, its .minisig, and last its\n"
      "manifest NAME.sha256, one sha256sum line) re-arms the station once its SHA-256 and\n"
      "signature are checked; the devices present are loaded where they do not hold it. The\n"
      "last five lists are kept; a manifest naming a kept hash rolls back to it.\n"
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

// Filled by CLI11, then changed once more while RunWatch sets up: OpenInbox may put the path of a
// kept list into list.list, and ReadFirstList clears it again if that list cannot be armed.
struct WatchOptions {
  ListOptions list;
  std::string inbox;  // --inbox DIR: lists delivered there re-arm the station
  // 0 stands for no count. EndWatch relies on this: running out of time is a failure just where a
  // count was asked for.
  std::size_t count = 0;
  // In seconds, fractions allowed; RunWatch turns it into milliseconds.
  double timeout = 0;
  std::vector<std::string> only;
};

// The words of the JSON events, which scripts match and which are therefore not translated. Both
// kinds of waiting share one word here; the text from ArrivalText tells them apart. With no
// default case, a compiler can warn when a new Arrival is left out, and the return at the end
// serves a value outside the enumeration.
const char* ArrivalWord(Arrival arrival) {
  switch (arrival) {
    case Arrival::kLoading:
      return "loading";
    case Arrival::kNotAllowed:
      return "not-allowed";
    case Arrival::kCameBack:
      return "came-back";
    case Arrival::kWaiting:
    case Arrival::kWaitingForRestart:
      return "waiting";
    case Arrival::kRearmed:
      return "rearmed";
    case Arrival::kBusyElsewhere:
      return "busy-elsewhere";
  }
  return "loading";
}

// Gives the source text, still untranslated. Added looks it up under "Cli", the same context it is
// marked with here; the two have to agree for a translation to be found.
const char* ArrivalText(Arrival arrival) {
  switch (arrival) {
    case Arrival::kLoading:
      return QUORVANE_TRANSLATABLE("Cli", "plugged in: loading it");
    case Arrival::kNotAllowed:
      return QUORVANE_TRANSLATABLE("Cli",
                                   "plugged in, not among the devices --only names: left alone");
    case Arrival::kCameBack:
      return QUORVANE_TRANSLATABLE("Cli", "back from its loading mode: already done");
    case Arrival::kWaiting:
      return QUORVANE_TRANSLATABLE(
          "Cli", "plugged in: waiting, as every device --count allows is being loaded");
    case Arrival::kWaitingForRestart:
      return QUORVANE_TRANSLATABLE(
          "Cli", "plugged in: waiting while another device restarts into its loader");
    case Arrival::kRearmed:
      return QUORVANE_TRANSLATABLE("Cli",
                                   "present: loading the new list where it does not hold it");
    case Arrival::kBusyElsewhere:
      return QUORVANE_TRANSLATABLE("Cli",
                                   "plugged in, worked by another program: loaded once it is free");
  }
  return "";
}

// A list the watch is armed with: as it was read, its image's figures and what its conversion
// told, which every job's log begins with.
struct ArmedList {
  // Has to stay ahead of `given`, whose initializer copies it, since members are set up in the
  // order they are declared. Code that builds an ArmedList names the first three members and
  // leaves `given` to that initializer. Each ArmedList thus gets a `given` at an address of its
  // own, even for equal lists, and that address is the key in WatchTeller::armed_.
  PreparedList list;
  nlohmann::json image;
  std::vector<KeepingOperator::Entry> conversion;
  // What the station's jobs are given; each job's report names it (JobReport::list).
  std::shared_ptr<const PreparedList> given = std::make_shared<PreparedList>(list);
};

// What the watch tells, as lines or JSON Lines; one record line per job, for the list the job
// began with.
class WatchTeller : public ArmedObserver {
 public:
  // Console and options are kept by reference and have to outlive the teller. In RunWatch both
  // come from the caller, so they do.
  WatchTeller(Console& console, const WatchOptions& options)
      : console_(console),
        options_(options),
        out_(console, {options.list.json, false, options.list.json}) {}

  // The SHA-256 of the list armed; empty while none is.
  std::string ArmedSha256() const { return current_ ? current_->list.sha256 : std::string(); }

  // The list for the jobs that start from now on.
  void Arm(std::shared_ptr<const ArmedList> list) {
    // The map is filled before the move below, which leaves `list` empty. Entries are not removed:
    // a job that began with an earlier list still looks it up when it ends. Holding the ArmedList
    // also keeps its `given` alive, so its address cannot be reused as the key of another list.
    armed_[list->given.get()] = list;
    current_ = std::move(list);
  }

  void Added(const PresentDevice& device, const std::string& name, Arrival arrival) override {
    if (options_.list.json) {
      out_.Json({{"event", "device-added"},
                 {"name", JsonName(name)},
                 {"device", PresentDeviceJson(device)},
                 {"action", ArrivalWord(arrival)}});
      return;
    }
    out_.Line(std::string(console_.language.Translate("Cli", ArrivalText(arrival))) + " (" +
                  DeviceLine(device, name, console_.language) + ")",
              name);
  }

  // Tells of the change and does nothing more: current_ and armed_ stay as they are, so the teller
  // still counts the station as armed with the list converted before.
  void ListChanged(const PreparedList& list) override {
    if (options_.list.json) {
      out_.Json(
          {{"event", "list-changed"}, {"list", JsonName(list.path)}, {"sha256", list.sha256}});
      return;
    }
    out_.Line(messages::ListFileChanged(list.sha256));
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

  // Jobs start one after another: a job's index is its operator's place in keeping_.
  Operator& Started(std::size_t /*index*/, const StationJob& job) override {
    if (options_.list.json) out_.Json({{"event", "job-started"}, {"name", JsonName(job.name())}});
    // The list the station gave the job.
    const ArmedList& given = *armed_.at(job.report().list.get());
    // Each operator sits behind a unique_ptr because the caller keeps the reference returned below
    // while more jobs start. When the vector grows it moves the pointers, and the operators stay
    // where they are.
    keeping_.push_back(
        std::make_unique<KeepingOperator>(out_.AddDevice(job.name(), given.list.path)));
    keeping_.back()->Keep(given.conversion);
    return *keeping_.back();
  }

  // Records the job first and tells of it afterwards, because the event carries what became of the
  // record line. `index` has to be the place at which Started stored this job's operator; at()
  // throws if there is none.
  void Ended(std::size_t index, const JobReport& report) override {
    KeepingOperator& op = *keeping_.at(index);
    const nlohmann::json device = FoundJson(report);
    const nlohmann::json kept = Record(report, op);
    // Kept for the closing tally, which is counted from these reports.
    reports_.push_back(report);
    if (options_.list.json) {
      nlohmann::json event = {{"event", "job-ended"},
                              {"name", JsonName(report.name)},
                              {"device", device},
                              {"result", ResultOf(report)},
                              {"skipped", report.ending == JobEnding::kSkipped},
                              {"lamp", LampName(op.lamp())},
                              {"log", LogJson(op)},
                              {"record", kept}};
      // The "plain" key is present just for results other than "ok", so a reader of the events has
      // to treat it as optional.
      if (std::string_view(ResultOf(report)) != "ok") event["plain"] = PlainJson(report);
      out_.Json(event);
      return;
    }
    out_.SetState(report.name, StateWord(report, console_.language));
    out_.Line(LampLine(op.lamp(), console_.language), report.name);
    out_.Line(std::string("  ") + EndingLine(report, console_.language), report.name);
  }

  StationConsole& out() { return out_; }
  const Language& language() const { return console_.language; }
  Outcome worst() const { return worst_; }
  StationTally tally() const { return TallyOf(reports_); }

 private:
  // The job's line in the record, for the list it began with; what the record made of it.
  nlohmann::json Record(const JobReport& report, const KeepingOperator& op) {
    // The list comes from the report, not from current_. If a job begins with list A and a
    // delivery arms B before it ends, its record still names A, with A's path and image.
    const ArmedList& began_with = *armed_.at(report.list.get());
    JobRecord record(options_.list.record, "load", began_with.list.path);
    // Keeps the worst outcome of all jobs so far, so a later success does not hide an earlier
    // failure.
    worst_ = Worse(worst_,
                   RecordJobEnd(record, &began_with.list, report, began_with.image, op, console_));
    // Read after RecordJobEnd, since before that call there is nothing yet to tell of this job's
    // line.
    return record.status();
  }

  Console& console_;
  const WatchOptions& options_;
  // Serves ArmedSha256, through which Deliveries says what the station holds now. Jobs are looked
  // up in armed_ instead.
  std::shared_ptr<const ArmedList> current_;
  StationConsole out_;
  std::vector<std::unique_ptr<KeepingOperator>> keeping_;  // per job, by its index
  // Every list the watch was armed with, by what its jobs were given.
  std::map<const PreparedList*, std::shared_ptr<const ArmedList>> armed_;
  Outcome worst_ = Outcome::kSuccess;
  std::vector<JobReport> reports_;
};

// The word for the JSON event, fixed in every language. DisarmedLine has its own translatable
// words for the same three endings, so a new ArmedEnd needs a change in both.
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

// The event a watch ends with, the one way: its result word, why it ended ("count", "timeout",
// "interrupted", or "rejected" where its list armed nothing) and its jobs counted.
nlohmann::json DisarmedEvent(const char* result, const char* reason, const StationTally& tally) {
  // Shared by a watch that ran and one whose list was rejected before it armed, so both end with
  // the same keys. The tally's `done` goes out under the name "written".
  return {{"event", "disarmed"},   {"result", result},         {"reason", reason},
          {"written", tally.done}, {"skipped", tally.skipped}, {"stopped", tally.stopped},
          {"failed", tally.failed}};
}

// "Disarmed (count): 2 written, 0 already held the list, 0 failed.", in `language`; those
// stopped where any were.
std::string DisarmedLine(ArmedEnd end, const StationTally& tally, const Language& language) {
  const auto words = [&](const char* text) { return language.Translate("Cli", text); };
  const char* why = end == ArmedEnd::kCount     ? QUORVANE_TRANSLATABLE("Cli", "count")
                    : end == ArmedEnd::kTimeout ? QUORVANE_TRANSLATABLE("Cli", "timeout")
                                                : QUORVANE_TRANSLATABLE("Cli", "interrupted");
  std::string line = Fill(
      words(QUORVANE_TRANSLATABLE("Cli", "Disarmed (%1): %2 written, %3 already held the list")),
      {words(why), std::to_string(tally.done), std::to_string(tally.skipped)});
  // Stopped jobs get their part only where there are some; the failed ones are always named, as
  // their part closes the sentence. With 2 done, 1 stopped and none skipped or failed the line
  // reads "Disarmed (count): 2 written, 0 already held the list, 1 stopped, 0 failed."
  if (tally.stopped > 0) {
    line +=
        Fill(words(QUORVANE_TRANSLATABLE("Cli", ", %1 stopped")), {std::to_string(tally.stopped)});
  }
  return line +
         Fill(words(QUORVANE_TRANSLATABLE("Cli", ", %1 failed.")), {std::to_string(tally.failed)});
}

// A delivery of the inbox, checked and converted, re-arms the station; one refused is told
// and recorded, and the station keeps its list.
class Deliveries {
 public:
  // Everything is held by reference, so inbox, options, trust, teller and console have to outlive
  // this object. RunWatch creates it after all of them.
  Deliveries(Inbox& inbox, const WatchOptions& options, const ListTrust& trust, WatchTeller& teller,
             Console& console)
      : inbox_(inbox), options_(options), trust_(trust), teller_(teller), console_(console) {}

  // Takes at most one delivery per call. Null means that the station keeps what it has, because
  // nothing came, the list is the one already armed, or the delivery was refused. Any other result
  // has already been armed in the teller, told and recorded.
  std::shared_ptr<const PreparedList> Next() {
    SilentOperator silent;
    // Shows nothing on the console but keeps the entries of the conversion. They go into the
    // record of this delivery and, once it is armed, to the head of each job's log.
    KeepingOperator converting(silent);
    const std::atomic<bool> require_13_digits{!options_.list.any_length};
    std::optional<InboxList> taken =
        TakeInboxList(inbox_, teller_.ArmedSha256(),
                      {require_13_digits, !options_.list.allow_empty, &trust_}, converting);
    if (!taken) return nullptr;
    const Delivery& delivery = taken->delivery;
    // Settled before the JobRecord is made, so a repeated delivery is told but leaves no line in
    // the record.
    if (delivery.verdict == Delivery::Verdict::kUnchanged) {
      Unchanged(delivery);
      return nullptr;
    }
    JobRecord record(options_.list.record, "rearm", delivery.list);
    (void)record.Prepare({});
    // Added before it is known whether the list is accepted, so the record lines of refused and of
    // accepted deliveries both name their manifest.
    record.Also("manifest", JsonName(delivery.manifest));
    if (!taken->list) {
      // The figures of a list's refusal say more than its last text.
      const std::string plain = taken->rejection ? RejectionPlain(*taken->rejection) : "";
      // The rejection's own words come first; delivery.reason fills in where there is no rejection
      // or it yields no text.
      return Refused(delivery, plain.empty() ? delivery.reason : plain, converting, record);
    }
    auto armed = std::make_shared<ArmedList>(
        ArmedList{*taken->list, ImageJson(*taken->list->image), converting.entries()});
    const bool rollback = delivery.verdict == Delivery::Verdict::kRolledBack;
    record.UseListSha256(armed->list.sha256);
    if (!armed->list.signed_by.empty()) record.Also("signed_by", armed->list.signed_by);
    if (!armed->list.signed_comment.empty()) {
      record.Also("signed_comment", armed->list.signed_comment);
    }
    record.Also("rollback", rollback);
    // Whatever Finish returns goes into worst_ and so into the exit status. It does not hold back
    // the new list, which is armed in the next step either way.
    worst_ = Worse(worst_, record.Finish(Outcome::kSuccess, "ok", armed->image, nullptr,
                                         &converting, console_));
    // Has to come before the return. As soon as the station has the pointer it can start jobs with
    // it, and WatchTeller::Started looks that pointer up in the map filled here.
    teller_.Arm(armed);
    TellRearmed(delivery, *armed, rollback);
    // Returns the very pointer the teller has filed. A fresh copy of the list would have another
    // address, and the lookup in Started would throw.
    return armed->given;
  }

  Outcome worst() const { return worst_; }

 private:
  void TellRearmed(const Delivery& delivery, const ArmedList& armed, bool rollback) {
    if (options_.list.json) {
      // An unsigned list has null under "signed_by" rather than an empty string, so the key is
      // always there and its absence needs no separate test.
      teller_.out().Json(
          {{"event", "rearmed"},
           {"manifest", JsonName(delivery.manifest)},
           {"list", JsonName(armed.list.path)},
           {"sha256", armed.list.sha256},
           {"rollback", rollback},
           {"signed_by", armed.list.signed_by.empty() ? nlohmann::json(nullptr)
                                                      : nlohmann::json(armed.list.signed_by)},
           {"image", armed.image}});
      return;
    }
    // For people the first 16 characters of the hash are enough to compare by eye; the JSON event
    // carries all of it.
    teller_.out().Line(
        std::string(rollback ? "Rolled back to the kept list " : "Re-armed with the list of ") +
        NameForTerminal(delivery.manifest) + " (SHA-256 " + armed.list.sha256.substr(0, 16) +
        "…): " + std::to_string(armed.list.barcodes) +
        " barcodes. Devices present are loaded where they do not hold it.");
  }

  // The list the station is armed with, delivered again: no device is touched.
  void Unchanged(const Delivery& delivery) {
    if (options_.list.json) {
      teller_.out().Json({{"event", "delivery-unchanged"},
                          {"manifest", JsonName(delivery.manifest)},
                          {"sha256", delivery.sha256}});
    } else {
      teller_.out().Line("The delivery " + NameForTerminal(delivery.manifest) +
                         " holds the list the station is already armed with: nothing changes.");
    }
  }

  // Finishes the record that Next began and always returns null, so that Next can return the call
  // directly and the station goes on with its list.
  std::shared_ptr<const PreparedList> Refused(const Delivery& delivery, const std::string& why,
                                              KeepingOperator& converting, JobRecord& record) {
    record.Also("plain", why);
    // Left out of the record when the delivery brought no hash, instead of naming an empty one.
    if (!delivery.sha256.empty()) record.UseListSha256(delivery.sha256);
    // A refused delivery is recorded; the run's own outcome stays that of its jobs.
    (void)record.Finish(Outcome::kFailure, "rejected", nullptr, nullptr, &converting, console_);
    if (options_.list.json) {
      teller_.out().Json({{"event", "delivery-refused"},
                          {"manifest", JsonName(delivery.manifest)},
                          {"sha256", delivery.sha256},
                          {"plain", why}});
    } else {
      teller_.out().Line("The delivery " + NameForTerminal(delivery.manifest) +
                         " was refused; the station keeps its list. " + NameForTerminal(why));
    }
    return nullptr;
  }

  Inbox& inbox_;
  const WatchOptions& options_;
  const ListTrust& trust_;
  WatchTeller& teller_;
  Console& console_;
  Outcome worst_ = Outcome::kSuccess;
};

// Returns nothing when the watch may go on, else the outcome to end with. A list that is named
// gets its check even with an inbox; the check is passed over just where an inbox is given and no
// list.
std::optional<Outcome> RefusedWords(WatchOptions& options, Console& console) {
  ListOptions& list = options.list;
  // With an inbox the list may come later: from the station's kept lists, or a delivery.
  if (!(!options.inbox.empty() && list.names.empty()) &&
      !TakeList(list, console, kJson | kRecord, "watch")) {
    return Outcome::kUsage;
  }
  // The upper bound keeps the later conversion in range: 1e7 seconds are 1e10 milliseconds, too
  // many for 32 bits but far within a long long.
  if (options.timeout < 0 || options.timeout > 1e7) {
    Complain(console, "--timeout takes a number of seconds");
    TryHelp(console.err, "watch");
    return Outcome::kUsage;
  }
  return std::nullopt;
}

// The inbox opened, with the station's latest kept list, which the watch arms with where no
// list is named.
struct OpenedInbox {
  Inbox inbox;
  // Set just when no list was named and the station has a kept one. ReadFirstList takes its
  // presence as the sign that a list it cannot arm is the station's own, and then waits instead of
  // ending the watch.
  std::optional<Inbox::Kept> latest;
};

// Opens the inbox together with the folder "lists" in the station's state folder. It can change
// `options`, so it has to run before anything that reads list.list.
Result<OpenedInbox> OpenInbox(WatchOptions& options, const ListTrust& trust) {
  const Result<std::string> state = records::StateFolder(options.list.record.state_dir);
  if (!state) return state.error();
  auto opened =
      Inbox::Open(options.inbox, (std::filesystem::path(state.value()) / "lists").string(), trust);
  if (!opened) return opened.error();
  OpenedInbox inbox{std::move(opened).value(), std::nullopt};
  if (options.list.list.empty()) {
    inbox.latest = inbox.inbox.Latest();
    // From here on the kept list goes the same way as one named on the command line. Where there
    // is none, list.list stays empty and the watch starts out waiting.
    if (inbox.latest) options.list.list = inbox.latest->path;
  }
  return inbox;
}

// The list the watch arms with at once, read and checked once: none where it waits for a
// delivery; an outcome where a rejected list ends the watch before it arms.
struct FirstList {
  // At most one of the two fields is set. With neither, the watch goes on unarmed and waits for a
  // delivery.
  std::shared_ptr<const ArmedList> list;
  std::optional<Outcome> ended;
};

// The station's own kept list no longer arms (changed on the disk, or no longer trusted): the
// station waits for a delivery rather than end, or load anything older.
void TellKeptListRefused(WatchTeller& teller, const ListOptions& list, const std::string& sha256,
                         const std::string& why) {
  if (list.json) {
    teller.out().Json({{"event", "kept-list-refused"},
                       {"list", JsonName(list.list)},
                       {"sha256", sha256},
                       {"plain", why}});
  } else {
    teller.out().Line("The station's latest kept list " + NameForTerminal(list.list) +
                      " cannot be armed: " + NameForTerminal(why));
  }
}

FirstList ReadFirstList(ListOptions& list, const ListTrust& trust,
                        const std::optional<Inbox::Kept>& latest, JobRecord& check,
                        WatchTeller& teller, Console& console) {
  if (list.list.empty()) return {};
  SilentOperator silent;
  ConsoleOperator plain(console.out, JobStyle(console.out, console.language), list.list);
  // KeepingOperator stores the conversion's entries whichever operator stands behind it. With
  // --json that is the silent one, so that plain text does not mix with the events. The cast gives
  // both arms of the conditional the common type Operator&.
  KeepingOperator converting(list.json ? static_cast<Operator&>(silent) : plain);
  const std::atomic<bool> require_13_digits{!list.any_length};
  auto prepared =
      PrepareList(list.list, {require_13_digits, !list.allow_empty, &trust}, converting);
  // Must come before the general test for a rejected list, which would end the watch. A kept list
  // fails here in two ways: it can no longer be prepared, or it prepares well but under another
  // SHA-256. The order inside the condition matters too, as prepared->sha256 may be read only
  // where there is a value.
  if (latest && (!prepared || prepared->sha256 != latest->sha256)) {
    TellKeptListRefused(teller, list, latest->sha256,
                        !prepared ? RejectionPlain(prepared.error())
                                  : "it no longer has the SHA-256 it was kept by");
    // Cleared after the telling, because TellKeptListRefused still prints this path.
    list.list.clear();
    return {};
  }
  if (!prepared) {
    const ListRejection& rejection = prepared.error();
    // EndRejectedList sets this through a reference, so the event below can be built only after
    // that call.
    const char* word = nullptr;
    const Outcome recorded =
        EndRejectedList(console, list.json, rejection, converting, check, word);
    if (list.json) {
      // The empty braces are a tally of zeros, as no job has run. The two updates then add the
      // list, the log and the details of the rejection to the common keys.
      nlohmann::json event = DisarmedEvent(word, "rejected", {});
      event.update({{"list", JsonName(list.list)}, {"log", LogJson(converting)}});
      event.update(RejectionJson(rejection));
      PrintJsonLine(console, event);
    }
    return {nullptr, recorded};
  }
  auto first = std::make_shared<ArmedList>(
      ArmedList{prepared.value(), ImageJson(*prepared.value().image), converting.entries()});
  // Armed in the teller here, before RunWatch passes first->given to the station, for the same
  // lookup that Deliveries::Next provides for.
  teller.Arm(first);
  return {first, std::nullopt};
}

// What the watch is armed with, or the inbox it waits on; and where --only names no device
// present yet, that it waits for them.
void TellArmed(WatchTeller& teller, const WatchOptions& options, const ArmedList* first,
               HidBackend& backend, std::uint16_t vendor_id) {
  const ListOptions& list = options.list;
  // A null `first` means that the watch starts without a list. Of the watches that get this far,
  // that is the one waiting on its inbox.
  if (first != nullptr) {
    const LookupImage& image = *first->list.image;
    const Language& language = teller.language();
    if (list.json) {
      teller.out().Json(
          {{"event", "armed"}, {"list", JsonName(list.list)}, {"image", first->image}});
    } else {
      teller.out().Line(Fill(
          language.Translate(
              "Cli", QUORVANE_TRANSLATABLE("Cli",
                                           "Armed with %1: %2 barcodes, %3 bytes, CRC %4. Plug "
                                           "devices in; Ctrl+C disarms.")),
          {NameForTerminal(list.list), std::to_string(BarcodeCount(image)),
           std::to_string(image.DataLength()), HexText(image.HeaderCrc(), 8)}));
    }
  } else if (list.json) {
    teller.out().Json({{"event", "waiting"}, {"inbox", JsonName(options.inbox)}});
  } else {
    teller.out().Line(
        Fill(teller.language().Translate(
                 "Cli", QUORVANE_TRANSLATABLE("Cli",
                                              "Waiting for a list in %1: devices plugged in "
                                              "meanwhile are loaded once one comes. Ctrl+C "
                                              "ends.")),
             {NameForTerminal(options.inbox)}));
  }
  // Without --only there is nothing to look for, and the devices are not listed at all.
  if (options.only.empty()) return;
  const std::vector<PresentDevice> present = ListDevices(backend, vendor_id);
  // One named device that is present is enough to leave the message out; it does not say which of
  // the others are missing.
  const bool any = std::any_of(options.only.begin(), options.only.end(), [&](const auto& name) {
    return ChooseDevice(present, name).kind == DeviceChoice::Kind::kFound;
  });
  if (!any) teller.out().Line("None of the devices --only names is present yet: waiting for them.");
}

// How the watch ended, told once, and its exit status.
Outcome EndWatch(WatchTeller& teller, const WatchOptions& options, Outcome deliveries,
                 ArmedEnd end) {
  // Comes before the closing line or event, which has to be the last thing the watch tells.
  teller.out().Finish();
  Outcome outcome = Worse(teller.worst(), deliveries);
  // An interrupt overrides even a failed job in the exit status; the tally still shows the
  // failures. A timeout adds a failure only where a count was set, since reaching the count would
  // have ended the watch as kCount. With --count 10 --timeout 60 and 7 devices written, the
  // outcome is at least kFailure; with no count, the timeout is an ordinary end.
  if (end == ArmedEnd::kStopped) {
    outcome = Outcome::kInterrupted;
  } else if (end == ArmedEnd::kTimeout && options.count > 0) {
    outcome = Worse(outcome, Outcome::kFailure);
  }
  const StationTally tally = teller.tally();
  if (options.list.json) {
    teller.out().Json(DisarmedEvent(ResultWord(outcome), EndWord(end), tally));
  } else {
    teller.out().Line(DisarmedLine(end, tally, teller.language()));
  }
  return outcome;
}

Outcome Refuse(Console& console, const std::string& message) {
  Complain(console, NameForTerminal(message));
  return Outcome::kIoError;
}

// The order of the steps is part of how this works. Options are checked before anything is opened,
// the inbox is opened before the record because it may supply the list, and the record is prepared
// before the list is read, so that a record that cannot be kept ends the watch before any device
// is loaded.
Outcome RunWatch(WatchOptions& options, Console& console) {
  if (const auto refused = RefusedWords(options, console)) return *refused;
  ListOptions& list = options.list;
  StationSettings settings;
  if (!TakeQueryPattern(list.device, settings.query_pattern, console)) return Outcome::kUsage;
  const auto trust = TakeTrust(list.trust, true, console);
  if (!trust) return Outcome::kIoError;
  // Lives in this scope for the whole run, since Deliveries holds a reference to the Inbox inside
  // it.
  std::optional<OpenedInbox> inbox;
  if (!options.inbox.empty()) {
    auto opened = OpenInbox(options, *trust);
    if (!opened) return Refuse(console, opened.error().message);
    inbox.emplace(std::move(opened).value());
  }
  JobRecord check(list.record, "load", list.list);
  // Prepare gets the list's path, or no path at all while there is no list yet; a vector holding
  // one empty string would be something else.
  if (const Status target =
          check.Prepare(list.list.empty() ? std::vector<std::string>{} : std::vector{list.list});
      !target) {
    return Refuse(console, "cannot keep the record: " + target.error().message);
  }
  WatchTeller teller(console, options);
  const FirstList first =
      ReadFirstList(list, *trust, inbox ? inbox->latest : std::nullopt, check, teller, console);
  // Reached with a rejected list that was named on the command line. ReadFirstList has already
  // told and recorded it, so nothing is added here.
  if (first.ended) return *first.ended;
  // Declared here so that a backend placed in it lives longer than the Station that works with the
  // reference.
  std::optional<HidapiBackend> system;
  HidBackend& backend = BackendOf(console, system);
  ArmedOptions armed;
  armed.only = options.only;
  armed.count = options.count;
  // 2.5 seconds become 2500 ms; the cast drops any part of a millisecond.
  armed.timeout = std::chrono::milliseconds(static_cast<long long>(options.timeout * 1000));
  std::optional<Deliveries> deliveries;
  if (inbox) {
    deliveries.emplace(inbox->inbox, options, *trust, teller, console);
    // The lambda refers to the local `deliveries`, so `armed` must not be used beyond this method.
    // Without an inbox next_list stays unset and no delivery is looked for.
    armed.next_list = [&deliveries] { return deliveries->Next(); };
  }
  TellArmed(teller, options, first.list.get(), backend, settings.vendor_id);
  Station station(backend, settings);
  ArmedEnd end;
  {
    // The listener exists for this block alone. It stops the station through station.stop() while
    // RunArmed is at work and is gone before EndWatch tells the result.
    InterruptListener interrupts(station.stop());
    // The station gets first.list->given, not a copy, because the teller finds the list of a job
    // by that address. Null starts the watch without a list.
    end = RunArmed(station, first.list ? first.list->given : nullptr, armed, teller);
  }
  return EndWatch(teller, options, deliveries ? deliveries->worst() : Outcome::kSuccess, end);
}

}  // namespace

// The shared options outlive this method because the callback holds them; CLI11 writes into them
// when it parses.
CommandRun AddWatch(CLI::App& command) {
  auto options = std::make_shared<WatchOptions>();
  AddListOptions(command, options->list, kJson | kRecord);
  AddAllowEmptyOption(command, options->list.allow_empty);
  // get_option throws when the option does not exist, so these two calls have to follow
  // AddListOptions, which adds --json and --record. They replace just the descriptions, as watch
  // prints events and writes a record line per job.
  command.get_option("--json")->description(
      "print JSON Lines events instead of the texts: armed, device-added, job-started, "
      "progress (every 10 %), job-ended, device-removed, list-changed, waiting, rearmed, "
      "delivery-refused, disarmed");
  command.get_option("--record")->description("append one JSON line per device job to FILE");
  command
      .add_option("--count", options->count,
                  "end once N devices were written (those left as they were and those that "
                  "failed do not count); a device plugged in while N jobs are under way waits")
      ->type_name("N");
  command
      .add_option("--timeout", options->timeout, "end after this long; jobs under way finish first")
      ->type_name("SECONDS");
  // Each --only takes exactly one word and may be repeated. An option bound to a vector would
  // otherwise go on taking words and swallow the LIST that follows it.
  command
      .add_option("--only", options->only,
                  "load only this device, by path, USB port or serial number; may be given "
                  "more than once")
      ->type_name("DEVICE")
      ->allow_extra_args(false);
  command
      .add_option("--inbox", options->inbox,
                  "take the lists delivered into DIR as they come: each re-arms the station "
                  "(LIST is then optional; without it the station's latest kept list, else the "
                  "first delivery)")
      ->type_name("DIR");
  AddQueryPatternOption(command, options->list.device.query_pattern);
  return [options](Console& console) { return RunWatch(*options, console); };
}

}  // namespace quorvane::cli

// quorvane-cli report: what the gathered records of many stations tell of a list's rollout.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/report_html.h"
#include "cli/terminal_text.h"
#include "records/fleet_report.h"

namespace quorvane::cli {

void PrintReportHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli report [--json|--csv] [--html FILE] [--min-done [PERCENT]]\n"
      "                           [--max-silent PERCENT] [--allow-damaged]\n"
      "                           [--list-sha256 HASH] [--expect-stations NAME,...|@FILE]\n"
      "                           FILE|FOLDER...\n"
      "\n"
      "Reads the record files of many stations (files, or folders read through: a folder per\n"
      "station, as a deployment engine gathers them) and tells, per station and in all, how\n"
      "many devices hold the list, how many of them held it already (skipped), and how many\n"
      "do not. It counts only evidence: a device (its seat: USB port, else serial number, else\n"
      "path) holds the list by a load or verify of it that ended ok, unless a later line of its\n"
      "station (by the station's sequence) erased it, wrote another list, failed or found it\n"
      "different. The list is the one --list-sha256 names, else the one most stations' newest\n"
      "load or verify names. A station with no device line for the list has not done it: where\n"
      "it refused the list or found no device, the report tells why. Lines cut short or damaged\n"
      "make their station damaged; lines that name another station than the rest of their file\n"
      "are foreign and not counted; missing or doubled sequence numbers are told.\n"
      "\n"
      "With --min-done the exit status is 1 when fewer than PERCENT of the devices (100 where\n"
      "no figure is given) hold the list, when no device has a line of it, when an expected\n"
      "station sent nothing or failed, or when records are damaged (unless --allow-damaged):\n"
      "a rollout gates its next batch on it. --max-silent lets up to PERCENT of the stations\n"
      "send nothing (a PC switched off) without failing the gate; a station that refused the\n"
      "list or found no device still fails it.\n"
      "\n"
      "--html FILE also writes the report as one self-contained page, a row per station, for\n"
      "the people who follow the rollout.\n"
      "\n"
      "Example: quorvane-cli report --min-done --expect-stations @batch1.txt records/\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

using records::FleetReport;
using records::StationCount;

struct ReportOptions {
  bool json = false;
  bool csv = false;
  std::optional<double> min_done;
  double max_silent = 0;
  std::string html;
  bool allow_damaged = false;
  std::vector<std::string> min_done_words;  // as given: nothing, a figure, or the first path
  std::string list_sha256;
  std::string expect;
  std::vector<std::string> paths;
};

// NAME,NAME,... or @FILE with a name per line (or comma-separated); FILE a regular file.
Result<std::vector<std::string>> ExpectedStations(const std::string& words) {
  std::string text = words;
  if (words.starts_with("@")) {
    auto read = ReadWholeFile(words.substr(1), std::size_t{1} << 20);
    if (!read) return read.error();
    text = std::move(read).value();
  }
  std::vector<std::string> names;
  std::string name;
  for (const char c : text + ",") {
    if (c == ',' || c == '\n' || c == '\r') {
      const auto first = name.find_first_not_of(" \t");
      const auto last = name.find_last_not_of(" \t");
      if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

// What keeps each station not done from it, a line each: what an engine shows on one line.
nlohmann::json ShortfallsJson(const FleetReport& report) {
  nlohmann::json array = nlohmann::json::array();
  for (const records::Shortfall& shortfall : records::Shortfalls(report)) {
    array.push_back(JsonName(shortfall.Line()));
  }
  return array;
}

std::string Ranges(const StationCount& count) {
  std::string text;
  for (const auto& [from, to] : count.gaps) {
    text += (text.empty() ? "" : " ") + std::to_string(from) +
            (to > from ? "-" + std::to_string(to) : std::string());
  }
  return text;
}

std::string Duplicates(const StationCount& count) {
  std::string text;
  for (const std::uint64_t n : count.duplicates)
    text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

nlohmann::json ReportJson(const FleetReport& report, const records::Gate& gate,
                          const char* result) {
  nlohmann::json stations = nlohmann::json::array();
  for (const StationCount& count : report.stations) {
    nlohmann::json gaps = nlohmann::json::array();
    for (const auto& [from, to] : count.gaps) gaps.push_back({from, to});
    nlohmann::json failed = nlohmann::json::array();
    for (const records::DeviceCount& device : count.devices) {
      if (!device.holds) failed.push_back({{"device_key", device.key}, {"why", device.why}});
    }
    stations.push_back({{"station", JsonName(count.station)},
                        {"sent", count.sent},
                        {"last_time", JsonName(count.last_time)},
                        {"state", count.State()},
                        {"failure", JsonName(count.failure)},
                        {"devices", count.devices.size()},
                        {"done", count.done},
                        {"skipped", count.skipped},
                        {"failed", count.failed},
                        {"failed_devices", failed},
                        {"damaged_lines", count.damaged},
                        {"foreign_lines", count.foreign},
                        {"gaps", gaps},
                        {"duplicates", count.duplicates}});
  }
  const auto percent = report.DonePercent();
  return {{"command", "report"},
          {"result", result},
          {"list_sha256", JsonName(report.list_sha256)},
          {"list_name", JsonName(report.list_name)},
          {"list_comment", JsonName(report.list_comment)},
          {"devices", report.devices},
          {"done", report.done},
          {"skipped", report.skipped},
          {"failed", report.failed},
          {"done_percent", percent ? nlohmann::json(*percent) : nlohmann::json(nullptr)},
          {"min_done", gate.min_done ? nlohmann::json(*gate.min_done) : nlohmann::json(nullptr)},
          {"allow_damaged", gate.allow_damaged},
          {"max_silent", gate.max_silent},
          {"shortfalls", ShortfallsJson(report)},
          {"silent", report.silent},
          {"failed_stations", report.failed_stations},
          {"damaged_stations", report.damaged_stations},
          {"unread", report.unread},
          {"stations", stations}};
}

// A CSV field: control characters shown as \xNN, as on a terminal; quoted where it holds a
// comma or a quote, and where it starts as a spreadsheet formula would (=, +, -, @), so that no
// station's name becomes one.
std::string Field(const std::string& raw) {
  const std::string text = NameForTerminal(raw);
  const bool formula = !text.empty() && std::string_view("=+-@").find(text[0]) != std::string::npos;
  if (!formula && text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = formula ? "\"'" : "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void PrintCsv(std::FILE* out, const FleetReport& report) {
  std::fputs(
      "station,state,devices,done,skipped,failed,damaged_lines,foreign_lines,gaps,"
      "duplicates,failure\n",
      out);
  for (const StationCount& c : report.stations) {
    std::fprintf(out, "%s,%s,%zu,%zu,%zu,%zu,%zu,%zu,%s,%s,%s\n", Field(c.station).c_str(),
                 c.State(), c.devices.size(), c.done, c.skipped, c.failed, c.damaged, c.foreign,
                 Field(Ranges(c)).c_str(), Field(Duplicates(c)).c_str(), Field(c.failure).c_str());
  }
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + NameForTerminal(name);
  return text;
}

void PrintText(std::FILE* out, const FleetReport& report) {
  std::fprintf(out, "List %s\n", NameForTerminal(ListTitle(report)).c_str());
  std::size_t width = 7;
  for (const StationCount& c : report.stations) {
    width = std::max(width, Columns(NameForTerminal(c.station)));
  }
  std::string head = "Station";
  head.resize(width, ' ');
  std::fprintf(out, "%s  Devices  Done  Skipped  Failed  Records\n", head.c_str());
  for (const StationCount& c : report.stations) {
    std::string name = NameForTerminal(c.station);
    name.append(width > Columns(name) ? width - Columns(name) : 0, ' ');
    std::string records = c.sent ? "complete" : "sent nothing for the list";
    if (!c.gaps.empty()) records = "missing " + Ranges(c);
    if (!c.duplicates.empty()) {
      records = (c.gaps.empty() ? "" : records + "; ") + "twice " + Duplicates(c);
    }
    if (c.damaged > 0) records += "; " + std::to_string(c.damaged) + " damaged";
    if (c.foreign > 0) records += "; " + std::to_string(c.foreign) + " of another station";
    std::fprintf(out, "%s  %7zu  %4zu  %7zu  %6zu  %s\n", name.c_str(), c.devices.size(), c.done,
                 c.skipped, c.failed, records.c_str());
    if (c.Failed()) std::fprintf(out, "  failed: %s\n", NameForTerminal(c.failure).c_str());
    for (const records::DeviceCount& device : c.devices) {
      if (device.holds) continue;
      std::fprintf(out, "  %s: %s\n", NameForTerminal(device.key).c_str(),
                   NameForTerminal(device.why).c_str());
    }
  }
  if (const auto percent = report.DonePercent()) {
    std::fprintf(out,
                 "%zu devices: %zu hold the list (%.1f %%), %zu of them already did, %zu do not\n",
                 report.devices, report.done, *percent, report.skipped, report.failed);
  } else {
    std::fputs("No device has a line of the list: there is no evidence of it.\n", out);
  }
  if (!report.silent.empty()) {
    std::fprintf(out, "Sent nothing for the list: %s\n", Names(report.silent).c_str());
  }
  if (!report.failed_stations.empty()) {
    std::fprintf(out, "Failed with no device: %s\n", Names(report.failed_stations).c_str());
  }
  if (!report.damaged_stations.empty()) {
    std::fprintf(out, "Damaged records: %s\n", Names(report.damaged_stations).c_str());
  }
  if (!report.unread.empty()) {
    std::fprintf(out, "Not read (links or no files): %s\n", Names(report.unread).c_str());
  }
}

Outcome RunReport(const ReportOptions& options, Console& console) {
  if (options.json && options.csv) {
    Complain(console, "--json and --csv exclude each other");
    TryHelp(console.err, "report");
    return Outcome::kUsage;
  }
  if (options.paths.empty()) {
    Complain(console, "no record file or folder given");
    TryHelp(console.err, "report");
    return Outcome::kUsage;
  }
  if (options.min_done && (*options.min_done < 0 || *options.min_done > 100)) {
    Complain(console, "--min-done is a percentage from 0 to 100");
    return Outcome::kUsage;
  }
  if (options.max_silent < 0 || options.max_silent > 100) {
    Complain(console, "--max-silent is a percentage from 0 to 100");
    return Outcome::kUsage;
  }
  std::vector<std::string> expected;
  if (!options.expect.empty()) {
    const auto names = ExpectedStations(options.expect);
    if (!names) {
      Complain(console, NameForTerminal(names.error().message));
      return Outcome::kIoError;
    }
    expected = names.value();
  }
  const auto gathered = records::Gather(options.paths);
  if (!gathered) {
    Complain(console, NameForTerminal(gathered.error().message));
    return Outcome::kIoError;
  }
  const FleetReport report =
      records::MakeFleetReport(gathered.value(), options.list_sha256, expected);
  const records::Gate gate{options.min_done, options.allow_damaged, options.max_silent};
  const records::GateVerdict verdict = records::Judge(report, gate);
  if (!options.html.empty()) {
    const std::string page = ReportHtml(report, verdict, gate.min_done.has_value());
    const Status written = WriteFileAtomically(
        options.html, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    if (!written) {
      Complain(console, NameForTerminal(written.error().message));
      return Outcome::kIoError;
    }
  }
  if (options.json) {
    PrintJson(console, ReportJson(report, gate, verdict.result));
  } else if (options.csv) {
    PrintCsv(console.out, report);
  } else {
    PrintText(console.out, report);
    if (!verdict.passed) std::fprintf(console.out, "The gate does not pass: %s\n", verdict.result);
  }
  return verdict.passed ? Outcome::kSuccess : Outcome::kFailure;
}

}  // namespace

CommandRun AddReport(CLI::App& command) {
  auto options = std::make_shared<ReportOptions>();
  AddJsonOption(command, options->json);
  command.add_flag("--csv", options->csv, "print one CSV row per station instead of the text");
  command.add_option("--html", options->html, "also write the report as one web page to FILE")
      ->type_name("FILE");
  command
      .add_option("--max-silent", options->max_silent,
                  "let up to PERCENT of the stations send nothing for the list and still pass "
                  "--min-done (default 0)")
      ->type_name("PERCENT");
  command.add_flag("--allow-damaged", options->allow_damaged,
                   "let --min-done pass where records are cut short or damaged");
  CLI::Option* min_done =
      command
          .add_option("--min-done", options->min_done_words,
                      "exit with 1 when fewer than PERCENT of the devices hold the list (100 "
                      "where no figure is given), none has a line of it, an expected station sent "
                      "nothing or failed, or records are damaged")
          ->type_name("PERCENT")
          ->expected(0, 1)
          ->allow_extra_args(false);
  command
      .add_option("--list-sha256", options->list_sha256,
                  "the list reported on, by the SHA-256 its records name (default: the newest)")
      ->type_name("HASH");
  command
      .add_option("--expect-stations", options->expect,
                  "the stations that should have sent records: names separated by commas, or "
                  "@FILE with a name per line")
      ->type_name("NAMES");
  command.add_option("paths", options->paths);
  return [options, min_done](Console& console) {
    if (min_done->count() > 0) {
      // A word after --min-done that is no figure is the first path: the figure is 100.
      options->min_done = 100.0;
      // A flag with no word after it (an option follows) may still bring an empty one.
      if (!options->min_done_words.empty() && !options->min_done_words.front().empty()) {
        const std::string& word = options->min_done_words.front();
        char* end = nullptr;
        const double figure = std::strtod(word.c_str(), &end);
        if (!word.empty() && end != nullptr && *end == '\0') {
          options->min_done = figure;
        } else {
          options->paths.insert(options->paths.begin(), word);
        }
      }
    }
    return RunReport(*options, console);
  };
}

}  // namespace quorvane::cli

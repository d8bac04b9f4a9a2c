// quorvane-cli report: what the gathered records of many stations tell of a list's rollout.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/fleet_report.h"
#include "cli/job_record.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {

void PrintReportHelp(const CLI::App& command, std::FILE* to) {
  PrintHelpText(
      "Usage: quorvane-cli report [--json|--csv] [--min-done [PERCENT]] [--list-sha256 HASH]\n"
      "                           [--expect-stations NAME,...|@FILE] FILE|FOLDER...\n"
      "\n"
      "Reads the record files of many stations (files, or folders read through: a folder per\n"
      "station, as a deployment engine gathers them) and tells, per station and in all, how\n"
      "many devices hold the list, how many of them held it already (skipped), and how many\n"
      "failed. A device counts by its latest load or verify line for the list: the one named by\n"
      "--list-sha256, else the newest list the records name. It also tells which expected\n"
      "stations sent nothing for the list, and which stations' records miss sequence numbers\n"
      "(lines lost) or have some twice (gathered twice).\n"
      "\n"
      "With --min-done the exit status is 1 when fewer than PERCENT of the devices (100 where\n"
      "no figure is given) hold the list, or an expected station sent nothing: a rollout gates\n"
      "its next batch on it.\n"
      "\n"
      "Example: quorvane-cli report --min-done --expect-stations @batch1.txt records/\n",
      to);
  PrintOptionHelp(command, to);
  PrintExitCodes(to);
}

namespace {

struct ReportOptions {
  bool json = false;
  bool csv = false;
  std::optional<double> min_done;
  std::vector<std::string> min_done_words;  // as given: nothing, a figure, or the first path
  std::string list_sha256;
  std::string expect;
  std::vector<std::string> paths;
};

// NAME,NAME,... or @FILE with a name per line (or comma-separated).
Result<std::vector<std::string>> ExpectedStations(const std::string& words) {
  std::string text = words;
  if (words.starts_with("@")) {
    std::ifstream in(words.substr(1));
    if (!in) return Error{"Cannot read " + words.substr(1)};
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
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

nlohmann::json ReportJson(const FleetReport& report, const std::optional<double>& min_done,
                          std::size_t unreadable, const char* result) {
  nlohmann::json stations = nlohmann::json::array();
  for (const StationCount& count : report.stations) {
    nlohmann::json gaps = nlohmann::json::array();
    for (const auto& [from, to] : count.gaps) gaps.push_back({from, to});
    stations.push_back({{"station", JsonName(count.station)},
                        {"sent", count.sent},
                        {"devices", count.devices},
                        {"done", count.done},
                        {"skipped", count.skipped},
                        {"failed", count.failed},
                        {"failed_devices", count.failed_devices},
                        {"gaps", gaps},
                        {"duplicates", count.duplicates}});
  }
  return {{"command", "report"},
          {"result", result},
          {"list_sha256", JsonName(report.list_sha256)},
          {"devices", report.devices},
          {"done", report.done},
          {"skipped", report.skipped},
          {"failed", report.failed},
          {"done_percent", report.DonePercent()},
          {"min_done", min_done ? nlohmann::json(*min_done) : nlohmann::json(nullptr)},
          {"silent", report.silent},
          {"stations", stations},
          {"unreadable_lines", unreadable}};
}

// A CSV field: quoted where it holds a comma, a quote or a line end.
std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void PrintCsv(std::FILE* out, const FleetReport& report) {
  std::fputs("station,sent,devices,done,skipped,failed,gaps,duplicates\n", out);
  for (const StationCount& c : report.stations) {
    std::fprintf(out, "%s,%s,%zu,%zu,%zu,%zu,%s,%s\n", Field(c.station).c_str(),
                 c.sent ? "yes" : "no", c.devices, c.done, c.skipped, c.failed,
                 Field(Ranges(c)).c_str(), Field(Duplicates(c)).c_str());
  }
}

void PrintText(std::FILE* out, const FleetReport& report, std::size_t unreadable) {
  std::fprintf(
      out, "List %s\n",
      report.list_sha256.empty() ? "(none named in the records)" : report.list_sha256.c_str());
  std::size_t width = 7;
  for (const StationCount& c : report.stations) width = std::max(width, Columns(c.station));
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
    std::fprintf(out, "%s  %7zu  %4zu  %7zu  %6zu  %s\n", name.c_str(), c.devices, c.done,
                 c.skipped, c.failed, records.c_str());
    if (!c.failed_devices.empty()) {
      std::string failed;
      for (const std::string& key : c.failed_devices) {
        failed += (failed.empty() ? "" : ", ") + NameForTerminal(key);
      }
      std::fprintf(out, "  failed: %s\n", failed.c_str());
    }
  }
  std::fprintf(out,
               "%zu devices: %zu hold the list (%.1f %%), %zu of them already did, %zu failed\n",
               report.devices, report.done, report.DonePercent(), report.skipped, report.failed);
  if (!report.silent.empty()) {
    std::string silent;
    for (const std::string& s : report.silent)
      silent += (silent.empty() ? "" : ", ") + NameForTerminal(s);
    std::fprintf(out, "Sent nothing for the list: %s\n", silent.c_str());
  }
  if (unreadable > 0) std::fprintf(out, "Lines left out, no record lines: %zu\n", unreadable);
}

Outcome RunReport(const ReportOptions& options, Console& console) {
  if (options.json && options.csv) {
    std::fprintf(console.err, "quorvane-cli: --json and --csv exclude each other\n");
    TryHelp(console.err, "report");
    return Outcome::kUsage;
  }
  if (options.paths.empty()) {
    std::fprintf(console.err, "quorvane-cli: no record file or folder given\n");
    TryHelp(console.err, "report");
    return Outcome::kUsage;
  }
  if (options.min_done && (*options.min_done < 0 || *options.min_done > 100)) {
    std::fprintf(console.err, "quorvane-cli: --min-done is a percentage from 0 to 100\n");
    return Outcome::kUsage;
  }
  std::vector<std::string> expected;
  if (!options.expect.empty()) {
    const auto names = ExpectedStations(options.expect);
    if (!names) {
      std::fprintf(console.err, "quorvane-cli: %s\n",
                   NameForTerminal(names.error().message).c_str());
      return Outcome::kIoError;
    }
    expected = names.value();
  }
  const auto gathered = GatherRecords(options.paths);
  if (!gathered) {
    std::fprintf(console.err, "quorvane-cli: %s\n",
                 NameForTerminal(gathered.error().message).c_str());
    return Outcome::kIoError;
  }
  const FleetReport report = MakeFleetReport(gathered.value().lines, options.list_sha256, expected);
  const bool complete = report.done == report.devices && report.silent.empty();
  const bool gate_passed = !options.min_done || (report.DonePercent() + 1e-9 >= *options.min_done &&
                                                 report.silent.empty());
  const char* result = complete ? "ok" : gate_passed ? "incomplete" : "below-threshold";
  if (options.json) {
    PrintJson(console, ReportJson(report, options.min_done, gathered.value().unreadable, result));
  } else if (options.csv) {
    PrintCsv(console.out, report);
  } else {
    PrintText(console.out, report, gathered.value().unreadable);
    if (!gate_passed) {
      std::fprintf(console.out, "Below the threshold: %.1f %% of the devices hold the list%s\n",
                   report.DonePercent(),
                   report.silent.empty() ? "" : ", and stations sent nothing");
    }
  }
  return gate_passed ? Outcome::kSuccess : Outcome::kFailure;
}

}  // namespace

CommandRun AddReport(CLI::App& command) {
  auto options = std::make_shared<ReportOptions>();
  AddJsonOption(command, options->json);
  command.add_flag("--csv", options->csv, "print one CSV row per station instead of the text");
  CLI::Option* min_done =
      command
          .add_option("--min-done", options->min_done_words,
                      "exit with 1 when fewer than PERCENT of the devices hold the list, or an "
                      "expected station sent nothing (100 where no figure is given)")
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

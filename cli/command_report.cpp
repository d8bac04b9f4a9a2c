// quorvane-cli report: what the gathered records of many stations tell of a list's rollout.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/append_file.h"
#include "base/atomic_file.h"
#include "base/translatable.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/json_output.h"
#include "cli/list_options.h"
#include "cli/option_help.h"
#include "cli/report_html.h"
#include "cli/terminal_text.h"
#include "records/fleet_report.h"

namespace quorvane::cli {

// Turns the gathered records of many stations into a rollout report and an exit status. AddReport
// binds the options and returns a callback that settles --min-done and calls RunReport. RunReport
// checks the options first and then takes a fixed path: gather the records, count them into one
// FleetReport, judge that against the gate, write the web page where one is named, and print JSON,
// CSV or text. The printers read the finished report and change nothing in it, so the formats
// share their figures, and the exit status follows the verdict whichever format is chosen.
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

// CLI11 fills these fields while it parses. Two of them are settled later, in the callback
// AddReport returns: min_done gets its figure there, and paths may gain a first entry taken from
// min_done_words.
struct ReportOptions {
  bool json = false;
  bool csv = false;
  // Stays unset when --min-done is not given, which is not the same as 0: the JSON then shows
  // null, and ReportHtml is told that no gate was asked for.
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
    // The error goes up to RunReport, which ends with kIoError before a single record is gathered.
    if (!read) return read.error();
    text = std::move(read).value();
  }
  std::vector<std::string> names;
  std::string name;
  // The added comma closes the last name, since a name is stored when a separator follows it:
  // "a,b" is walked as "a,b,", and without the extra comma "b" would be lost.
  for (const char c : text + ",") {
    if (c == ',' || c == '\n' || c == '\r') {
      // Blanks and tabs are trimmed at both ends but kept inside. " PC 1 " has first 1 and last 4,
      // so substr(1, 4) gives "PC 1". A piece that is empty or all blanks has no first position
      // and is dropped, so CRLF line ends, doubled commas and a trailing line break add no empty
      // station.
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
  // Made as an array from the start: a default json value is null, and a report without shortfalls
  // must still print [] for its readers.
  nlohmann::json array = nlohmann::json::array();
  for (const records::Shortfall& shortfall : records::Shortfalls(report)) {
    array.push_back(JsonName(shortfall.Line()));
  }
  return array;
}

// Each gap is a pair with both ends included. The gaps {3,3} and {7,9} become "3 7-9", a gap of
// one number being written without a dash. Blanks part the ranges rather than commas, so the CSV
// field made from this text needs no quotes. No gaps give an empty string.
std::string Ranges(const StationCount& count) {
  std::string text;
  for (const auto& [from, to] : count.gaps) {
    text += (text.empty() ? "" : " ") + std::to_string(from) +
            (to > from ? "-" + std::to_string(to) : std::string());
  }
  return text;
}

// The doubled sequence numbers in the order the count holds them, parted by blanks like the text
// of Ranges: 4 and 11 give "4 11". Numbers that follow each other are not drawn together into a
// range here.
std::string Duplicates(const StationCount& count) {
  std::string text;
  for (const std::uint64_t n : count.duplicates)
    text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

// Builds the whole report as one object, with the stations nested under it. `result` is the
// verdict's word from Judge, handed in because neither the report nor the gate holds it.
nlohmann::json ReportJson(const FleetReport& report, const records::Gate& gate,
                          const char* result) {
  nlohmann::json stations = nlohmann::json::array();
  for (const StationCount& count : report.stations) {
    nlohmann::json gaps = nlohmann::json::array();
    // A gap of one number stays a pair here, so {3,3} and {7,9} become [[3,3],[7,9]], and a reader
    // of the JSON need not tell two shapes apart as in the text of Ranges.
    for (const auto& [from, to] : count.gaps) gaps.push_back({from, to});
    nlohmann::json failed = nlohmann::json::array();
    for (const records::DeviceCount& device : count.devices) {
      // Devices that hold the list appear in the counts alone. The reason is given in the records'
      // own words, not translated as PrintStations does it, so scripts see the same text in every
      // language.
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
  // Without a value there is no device to take a share of. The JSON then says null, which keeps
  // "no evidence" apart from 0, where devices were seen and none holds the list. Both arms of the
  // conditional below are wrapped in json because a double and nullptr share no common type.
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
  // Escaping comes before the tests below, so they judge the characters that are really written. A
  // line break inside a name is already \xNN by then, which is why the search for characters that
  // need quotes leaves line breaks out.
  const std::string text = NameForTerminal(raw);
  // The test for empty text must come first, since text[0] of an empty string is no character of a
  // name.
  const bool formula = !text.empty() && std::string_view("=+-@").find(text[0]) != std::string::npos;
  if (!formula && text.find_first_of(",\"") == std::string::npos) return text;
  // The apostrophe goes inside the quotes, where a spreadsheet takes the cell as text: =A1 is
  // written as "'=A1". A program that reads the CSV back finds that apostrophe as part of the
  // field.
  std::string quoted = formula ? "\"'" : "\"";
  // A quote inside a quoted field is doubled, so a"b is written as "a""b", while a,b just gains
  // its outer quotes.
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// One row per station under a heading that is not translated, so scripts can rely on the column
// names. Heading, format and arguments list the same eleven columns in the same order and must be
// changed together. The gate's verdict has no column; with --csv the exit status alone carries it.
void PrintCsv(std::FILE* out, const FleetReport& report) {
  std::fputs(
      "station,state,devices,done,skipped,failed,damaged_lines,foreign_lines,gaps,"
      "duplicates,failure\n",
      out);
  for (const StationCount& c : report.stations) {
    // The strings behind these c_str() calls are temporaries that live until the whole call ends.
    // Taking the pointers out into variables first would leave them dangling.
    std::fprintf(out, "%s,%s,%zu,%zu,%zu,%zu,%zu,%zu,%s,%s,%s\n", Field(c.station).c_str(),
                 c.State(), c.devices.size(), c.done, c.skipped, c.failed, c.damaged, c.foreign,
                 Field(Ranges(c)).c_str(), Field(Duplicates(c)).c_str(), Field(c.failure).c_str());
  }
}

// Joins names for one line of text, each made fit for the terminal on its own. An empty list gives
// an empty string, which PrintText avoids by leaving out the whole line.
std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + NameForTerminal(name);
  return text;
}

// `text` padded with blanks to `columns` on the left (`right`) or on the right.
std::string Padded(std::string text, std::size_t columns, bool right) {
  // Measured in terminal columns, not bytes, since a letter outside ASCII takes several bytes.
  const std::size_t have = Columns(text);
  // Text that is already wide enough comes back whole and is never cut. The test also guards the
  // subtraction below: both sizes are unsigned, so columns - have would wrap to a huge count of
  // blanks.
  if (have >= columns) return text;
  const std::string blanks(columns - have, ' ');
  return right ? blanks + text : text + blanks;
}

// The records' own account of why a device does not hold the list, in `language` where it is
// a plain line of the program's.
const char* WhyIn(const Language& language, const std::string& why) {
  // The test below compares pointers, not texts: Translate hands back the very pointer it was
  // given when it has no translation. "EndingWords" is asked first and "PlainWords" second, with
  // `why` itself as the last resort. The result may therefore point into `why`, which has to
  // outlive it.
  const char* ending = language.Translate("EndingWords", why.c_str());
  return ending != why.c_str() ? ending : language.Translate("PlainWords", why.c_str());
}

// What a station's records tell of themselves: complete, or what is missing, doubled, damaged.
std::string RecordsWords(const StationCount& c, const Language& language) {
  const auto words = [&](const char* text) { return language.Translate("Cli", text); };
  // The first words are a starting point: missing or doubled numbers take their place, while
  // damaged and foreign counts are appended.
  std::string records = c.sent ? words(QUORVANE_TRANSLATABLE("Cli", "complete"))
                               : words(QUORVANE_TRANSLATABLE("Cli", "sent nothing for the list"));
  if (!c.gaps.empty())
    records = Fill(words(QUORVANE_TRANSLATABLE("Cli", "missing %1")), {Ranges(c)});
  // With gaps the text so far is kept in front, without them "complete" gives way. Gap {3,3},
  // duplicate 5 and two damaged lines read "missing 3; twice 5; 2 damaged"; the duplicate alone
  // reads "twice 5".
  if (!c.duplicates.empty()) {
    records = (c.gaps.empty() ? "" : records + "; ") +
              Fill(words(QUORVANE_TRANSLATABLE("Cli", "twice %1")), {Duplicates(c)});
  }
  if (c.damaged > 0) {
    records +=
        "; " + Fill(words(QUORVANE_TRANSLATABLE("Cli", "%1 damaged")), {std::to_string(c.damaged)});
  }
  if (c.foreign > 0) {
    records += "; " + Fill(words(QUORVANE_TRANSLATABLE("Cli", "%1 of another station")),
                           {std::to_string(c.foreign)});
  }
  return records;
}

// Prints the stations as a table or, on a narrow terminal, as paragraphs. Widths are measured over
// all stations before anything is written, because the first row already has to know the longest
// name.
void PrintStations(std::FILE* out, const FleetReport& report, const Language& language) {
  const auto words = [&](const char* text) { return language.Translate("Cli", text); };
  // The order is fixed by position: figure() below takes the width of a number from heads[1] to
  // heads[4], and the heading line and the paragraph form use the same indexes.
  const std::string heads[] = {words(QUORVANE_TRANSLATABLE("Cli", "Station")),
                               words(QUORVANE_TRANSLATABLE("Cli", "Devices")),
                               words(QUORVANE_TRANSLATABLE("Cli", "Done")),
                               words(QUORVANE_TRANSLATABLE("Cli", "Skipped")),
                               words(QUORVANE_TRANSLATABLE("Cli", "Failed")),
                               words(QUORVANE_TRANSLATABLE("Cli", "Records"))};
  std::size_t width = Columns(heads[0]);
  for (const StationCount& c : report.stations) {
    width = std::max(width, Columns(NameForTerminal(c.station)));
  }
  // Builds one table row without printing it, so the same text serves both for measuring and for
  // output. Numbers stand right-aligned under their headings: under "Done", four columns wide, 7
  // becomes three blanks and a 7.
  const auto row = [&](const StationCount& c) {
    const auto figure = [&](std::size_t n, int head) {
      return Padded(std::to_string(n), std::max<std::size_t>(Columns(heads[head]), 1), true);
    };
    return Padded(NameForTerminal(c.station), width, false) + "  " + figure(c.devices.size(), 1) +
           "  " + figure(c.done, 2) + "  " + figure(c.skipped, 3) + "  " + figure(c.failed, 4) +
           "  " + RecordsWords(c, language);
  };
  // A terminal too narrow for the table gets a paragraph per station instead.
  std::size_t widest = Columns(heads[0]) + width;
  // Each row is built in full to be measured, since its last column, the words on the records, is
  // not padded and differs in length from station to station.
  for (const StationCount& c : report.stations) widest = std::max(widest, Columns(row(c)));
  // Just a terminal can be too narrow; a file or a pipe gets the table at any width. Equality
  // counts as narrow: with 80 columns a widest row of 79 stays a table, and one of 80 turns into
  // paragraphs.
  const bool narrow = IsTerminal(out) && widest >= TerminalWidth(out);
  if (!narrow) {
    std::fprintf(out, "%s  %s  %s  %s  %s  %s\n", Padded(heads[0], width, false).c_str(),
                 heads[1].c_str(), heads[2].c_str(), heads[3].c_str(), heads[4].c_str(),
                 heads[5].c_str());
  }
  for (const StationCount& c : report.stations) {
    if (narrow) {
      WriteWrapped(out, NameForTerminal(c.station) + ": ",
                   heads[1] + " " + std::to_string(c.devices.size()) + ", " + heads[2] + " " +
                       std::to_string(c.done) + ", " + heads[3] + " " + std::to_string(c.skipped) +
                       ", " + heads[4] + " " + std::to_string(c.failed) + ", " + heads[5] + " " +
                       RecordsWords(c, language));
    } else {
      std::fprintf(out, "%s\n", row(c).c_str());
    }
    // The reasons follow their station directly in both layouts, first the failure of the station
    // itself, then a line for each device that does not hold the list.
    if (c.Failed()) {
      WriteWrapped(
          out, "  ",
          Fill(words(QUORVANE_TRANSLATABLE("Cli", "failed: %1")), {NameForTerminal(c.failure)}),
          "    ");
    }
    for (const records::DeviceCount& device : c.devices) {
      if (device.holds) continue;
      WriteWrapped(out, "  " + NameForTerminal(device.key) + ": ",
                   NameForTerminal(WhyIn(language, device.why)), "    ");
    }
  }
}

// Goes from the list's title through the stations to the totals, then the groups of stations with
// something amiss, and last the gate. A gate that passes is not mentioned.
void PrintText(std::FILE* out, const FleetReport& report, const records::GateVerdict& verdict,
               const Language& language) {
  const auto words = [&](const char* text) { return language.Translate("Cli", text); };
  WriteWrapped(
      out, "",
      Fill(words(QUORVANE_TRANSLATABLE("Cli", "List %1")), {NameForTerminal(ListTitle(report))}));
  PrintStations(out, report, language);
  if (const auto percent = report.DonePercent()) {
    char share[16];
    // One decimal is for reading only: 99.96 shows as 100.0, while the JSON carries the figure
    // unrounded. snprintf is given the buffer's size, so a longer text would be cut rather than
    // written past its end.
    std::snprintf(share, sizeof share, "%.1f", *percent);
    WriteWrapped(
        out, "",
        Fill(words(QUORVANE_TRANSLATABLE(
                 "Cli", "%1 devices: %2 hold the list (%3 %), %4 of them already did, %5 do not")),
             {std::to_string(report.devices), std::to_string(report.done), share,
              std::to_string(report.skipped), std::to_string(report.failed)}));
  } else {
    WriteWrapped(out, "",
                 words(QUORVANE_TRANSLATABLE(
                     "Cli", "No device has a line of the list: there is no evidence of it.")));
  }
  // Leaves out the line when its list is empty, so a clean rollout is not followed by headings
  // without names.
  const auto names = [&](const char* form, const std::vector<std::string>& list) {
    if (!list.empty()) WriteWrapped(out, "", Fill(words(form), {Names(list)}));
  };
  names(QUORVANE_TRANSLATABLE("Cli", "Sent nothing for the list: %1"), report.silent);
  names(QUORVANE_TRANSLATABLE("Cli", "Failed with no device: %1"), report.failed_stations);
  names(QUORVANE_TRANSLATABLE("Cli", "Damaged records: %1"), report.damaged_stations);
  names(QUORVANE_TRANSLATABLE("Cli", "Not read (links or no files): %1"), report.unread);
  if (!verdict.passed) {
    WriteWrapped(
        out, "",
        Fill(words(QUORVANE_TRANSLATABLE("Cli", "The gate does not pass: %1")), {verdict.result}));
  }
}

// A path as the system leads it, links and "." and ".." resolved, without a trailing slash.
std::filesystem::path Resolved(const std::string& path) {
  // The overloads that take an error code report failure through it instead of throwing.
  // weakly_canonical also accepts a path whose last parts do not exist yet, as is usual for a page
  // about to be written.
  std::error_code error;
  std::filesystem::path real =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  // "records/" has an empty last component. Left in place, that component would match no file name
  // in Inside, and a page within the folder would seem to lie outside it.
  if (real.filename().empty()) real = real.parent_path();
  return real;
}

// Whether `inner` lies inside the folder `folder`.
bool Inside(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  // Compares whole path components, not characters, so /data/rec does not count as the folder of
  // /data/records/a.jsonl. A path counts as inside itself. Both paths have to come from Resolved,
  // or two spellings of one folder would not match.
  const auto [end, ignored] =
      std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end());
  return end == folder.end();
}

// Where the page may go: never a file the report reads (one named, or a record file of a
// folder it gathers), a station's counter beside its records, a link, or anything but a regular
// file; checked before anything is read, however the paths are spelt.
Status CheckPageTarget(const std::string& page, const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::error_code error;
  // symlink_status looks at the link itself, where status would follow it, so a link with no
  // target is found too. The test uses the page as it was named, because Resolved below would
  // already have followed the link.
  if (fs::is_symlink(fs::symlink_status(page, error))) {
    return Error{page + " is a symbolic link; it is left as it is"};
  }
  const fs::path real = Resolved(page);
  for (const std::string& path : paths) {
    const fs::path folder = Resolved(path);
    if (fs::is_directory(folder, error) && Inside(real, folder) &&
        (real.extension() == ".jsonl" || real.filename() == "sequence")) {
      return Error{page + " lies among the records this report reads"};
    }
  }
  return CheckAppendTarget(page, paths);
}

// The report as one web page at `file`, where one is named.
Status WritePage(const std::string& file, const FleetReport& report,
                 const records::GateVerdict& verdict, const records::Gate& gate) {
  // No page asked for counts as success, so RunReport can call this every time.
  if (file.empty()) return Status::Ok();
  const std::string page = ReportHtml(report, verdict, gate.min_done.has_value());
  return WriteFileAtomically(
      file, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
}

// Ends early with kUsage for wrong options and kIoError for what cannot be read or written. Past
// those, the result is the verdict alone. Everything that can be refused from the options is
// refused before the records are gathered.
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
  // Both ends are allowed. The test sits here, after the callback has turned the word behind
  // --min-done into a figure, as parsing itself stores plain words.
  if (options.min_done && (*options.min_done < 0 || *options.min_done > 100)) {
    Complain(console, "--min-done is a percentage from 0 to 100");
    return Outcome::kUsage;
  }
  if (options.max_silent < 0 || options.max_silent > 100) {
    Complain(console, "--max-silent is a percentage from 0 to 100");
    return Outcome::kUsage;
  }
  if (!options.html.empty()) {
    // Comes before Gather, so a page that would overwrite a record is refused while nothing has
    // been read yet.
    if (const Status page = CheckPageTarget(options.html, options.paths); !page) {
      Complain(console, "--html: " + NameForTerminal(page.error().message));
      return Outcome::kUsage;
    }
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
  // The fields are filled by position: the least share done, whether damage is allowed, the share
  // that may be silent. The same gate goes to Judge, WritePage and ReportJson, so all of them
  // speak of the same limits.
  const records::Gate gate{options.min_done, options.allow_damaged, options.max_silent};
  const records::GateVerdict verdict = records::Judge(report, gate);
  // The page is written before anything is printed. If that fails, standard output stays empty and
  // a script does not take half a result for a whole one.
  if (const Status written = WritePage(options.html, report, verdict, gate); !written) {
    Complain(console, NameForTerminal(written.error().message));
    return Outcome::kIoError;
  }
  if (options.json) {
    PrintJson(console, ReportJson(report, gate, verdict.result));
  } else if (options.csv) {
    PrintCsv(console.out, report);
  } else {
    PrintText(console.out, report, verdict, console.language);
  }
  return verdict.passed ? Outcome::kSuccess : Outcome::kFailure;
}

}  // namespace

// CLI11 keeps references to these fields and writes to them when it parses, after this method has
// returned. The options are therefore shared with the returned callback, which has to be kept
// until parsing is over and the command has run.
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
  // Takes no word or one, as plain text, because the word may turn out to be a path. Without
  // allow_extra_args(false) the option could also swallow the paths after it. The pointer is kept
  // so that the callback can tell a bare --min-done from none.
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
  // Changes the shared options before the run: a second call would put the same path in front
  // again.
  return [options, min_done](Console& console) {
    if (min_done->count() > 0) {
      // A word after --min-done that is no figure is the first path: the figure is 100.
      options->min_done = 100.0;
      // A flag with no word after it (an option follows) may still bring an empty one.
      if (!options->min_done_words.empty() && !options->min_done_words.front().empty()) {
        const std::string& word = options->min_done_words.front();
        char* end = nullptr;
        const double figure = std::strtod(word.c_str(), &end);
        // strtod has to use up the whole word. "95" and "99.5" are figures; at "records/" it stops
        // on the first letter, so the word becomes a path and the figure stays 100. An empty word
        // would be used up as well and give 0, hence the test for it.
        if (!word.empty() && end != nullptr && *end == '\0') {
          options->min_done = figure;
        } else {
          // Put in front, because on the command line this word stood before the remaining paths.
          options->paths.insert(options->paths.begin(), word);
        }
      }
    }
    return RunReport(*options, console);
  };
}

}  // namespace quorvane::cli

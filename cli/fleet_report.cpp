/*
 * Reads record files line by line and condenses them into a rollout report on one list.
 * GatherRecords hands each file to ReadFile, which keeps the fields the report needs and counts
 * the lines it cannot take; MakeFleetReport settles on a list, keeps the latest line per device
 * and station, and adds up the stations and totals. Times are compared in UTC, so lines written at
 * different offsets fall in order. Sequence numbers are checked apart from this, over the lines of
 * all lists.
 */
#include "cli/fleet_report.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

namespace quorvane::cli {
namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from March, which puts the leap day last; January and February belong to the year
  // before.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: -1 gives (-1 - 399) / 400 = -1, where plain division would
  // give 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: April
  // gives 155 / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days; 719468 days lie between 1 March of year 0 and 1970-01-01, so that
  // date gives 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::string Text(const nlohmann::json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void ReadFile(const std::filesystem::path& path, GatheredRecords& gathered) {
  std::ifstream in(path, std::ios::binary);
  for (std::string text; std::getline(in, text);) {
    // Binary mode may leave the carriage return, so a blank line ending in CR LF arrives as "\r";
    // it is not counted as unreadable.
    if (text.empty() || text == "\r") continue;
    const auto line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object() || !line.contains("command")) {
      ++gathered.unreadable;
      continue;
    }
    RecordLine record;
    record.station = Text(line, "station");
    record.command = Text(line, "command");
    record.device_key = Text(line, "device_key");
    record.result = Text(line, "result");
    // The type is tested first, because value() with a bool default throws on a value of another
    // type; a text here reads as false.
    record.skipped =
        line.value("skipped", nlohmann::json(false)).is_boolean() && line.value("skipped", false);
    record.list_sha256 = Text(line, "list_sha256");
    record.time_ms = UtcMilliseconds(Text(line, "time")).value_or(0);
    if (const auto it = line.find("sequence"); it != line.end() && it->is_number_unsigned()) {
      record.sequence = it->get<std::uint64_t>();
    }
    gathered.lines.push_back(std::move(record));
  }
}

}  // namespace

std::optional<long long> UtcMilliseconds(const std::string& time) {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, oh = 0, om = 0;
  char sign = 0;
  // The exact length refuses text after the offset, which sscanf alone would let pass.
  if (time.size() != 29 ||
      std::sscanf(time.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u.%3u%c%2u:%2u", &year, &month, &day, &hour,
                  &minute, &second, &milli, &sign, &oh, &om) != 10 ||
      (sign != '+' && sign != '-') || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  // The offset is taken away to reach UTC: 17:31 at +01:00 is 1051 - 60 = 991 minutes, 16:31.
  const long long offset = (sign == '-' ? -1 : 1) * static_cast<long long>(oh * 60 + om);
  const long long minutes = DaysFromCivil(year, month, day) * 1440 + hour * 60 + minute - offset;
  return (minutes * 60 + second) * 1000 + milli;
}

Result<GatheredRecords> GatherRecords(const std::vector<std::string>& paths) {
  GatheredRecords gathered;
  for (const std::string& named : paths) {
    std::error_code error;
    const std::filesystem::path path(named);
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;
      for (auto it = std::filesystem::recursive_directory_iterator(path, error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Only the record files: a folder gathered from a station may hold its sequence too.
        if (it->is_regular_file(error) && it->path().extension() == ".jsonl") {
          files.push_back(it->path());
        }
      }
      // A folder that cannot be opened or stepped through fails the whole gathering, rather than
      // giving a report on part of its records.
      if (error) return Error{"Cannot read the folder " + named + ": " + error.message()};
      // Directory order is unspecified; sorting makes the order of the lines, and so the choice
      // between equal times, repeatable.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) ReadFile(file, gathered);
    } else if (std::filesystem::is_regular_file(path, error)) {
      ReadFile(path, gathered);
    } else {
      return Error{"Cannot read " + named + ": no such file or folder"};
    }
  }
  return gathered;
}

FleetReport MakeFleetReport(const std::vector<RecordLine>& lines, const std::string& list_sha256,
                            const std::vector<std::string>& expected) {
  const auto counts = [](const RecordLine& line) {
    return (line.command == "load" || line.command == "verify") && !line.list_sha256.empty();
  };
  FleetReport report;
  report.list_sha256 = list_sha256;
  if (report.list_sha256.empty()) {
    const RecordLine* newest = nullptr;
    for (const RecordLine& line : lines) {
      // On equal times the line met first stays. With no line that counts the hash stays empty,
      // and no device is counted below.
      if (counts(line) && (newest == nullptr || line.time_ms > newest->time_ms)) newest = &line;
    }
    if (newest != nullptr) report.list_sha256 = newest->list_sha256;
  }
  // The latest line of each device of each station, for the list.
  std::map<std::string, std::map<std::string, const RecordLine*>> latest;
  std::map<std::string, std::vector<std::uint64_t>> sequences;
  for (const RecordLine& line : lines) {
    // Taken before the filter: numbers used by other commands or lists would otherwise look like
    // gaps.
    if (line.sequence) sequences[line.station].push_back(*line.sequence);
    if (!counts(line) || line.list_sha256 != report.list_sha256) continue;
    // Makes the station's entry even when the line names no device, so a run that found none still
    // counts as sent.
    auto& devices = latest[line.station];
    if (line.device_key.empty()) continue;
    const RecordLine*& kept = devices[line.device_key];
    // Equal times are settled by the higher sequence number, a missing one counting as 0. The
    // pointers refer into `lines`, which must stay unchanged meanwhile.
    if (kept == nullptr || line.time_ms > kept->time_ms ||
        (line.time_ms == kept->time_ms && line.sequence.value_or(0) > kept->sequence.value_or(0))) {
      kept = &line;
    }
  }
  std::set<std::string> names;
  for (const auto& [station, devices] : latest) names.insert(station);
  for (const auto& [station, numbers] : sequences) names.insert(station);
  for (const std::string& station : expected) names.insert(station);
  for (const std::string& station : names) {
    StationCount count;
    count.station = station;
    count.sent = latest.contains(station);
    if (!count.sent && std::find(expected.begin(), expected.end(), station) == expected.end()) {
      continue;  // records of other lists only
    }
    if (!count.sent) report.silent.push_back(station);
    if (const auto it = latest.find(station); it != latest.end()) {
      for (const auto& [key, line] : it->second) {
        ++count.devices;
        if (line->result == "ok") {
          ++count.done;
          if (line->skipped) ++count.skipped;
        } else {
          ++count.failed;
          count.failed_devices.push_back(key);
        }
      }
    }
    if (auto it = sequences.find(station); it != sequences.end()) {
      std::vector<std::uint64_t>& numbers = it->second;
      std::sort(numbers.begin(), numbers.end());
      // Numbering is expected from 1. The numbers 1, 2, 2, 5 give the duplicate 2 and the gap 3 to
      // 4; a station whose lowest number is 4 has the gap 1 to 3.
      std::uint64_t next = 1;
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && numbers[i] == numbers[i - 1]) {
          // A number met three times or more is listed once.
          if (count.duplicates.empty() || count.duplicates.back() != numbers[i]) {
            count.duplicates.push_back(numbers[i]);
          }
          continue;
        }
        if (numbers[i] > next) count.gaps.emplace_back(next, numbers[i] - 1);
        next = numbers[i] + 1;
      }
    }
    report.devices += count.devices;
    report.done += count.done;
    report.skipped += count.skipped;
    report.failed += count.failed;
    report.stations.push_back(std::move(count));
  }
  return report;
}

}  // namespace quorvane::cli

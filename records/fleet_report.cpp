#include "records/fleet_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "records/record_time.h"

namespace quorvane::records {
namespace {

// The result is not looked at: a load or verify that failed still counts as a line about its list.
bool WritesOrVerifies(const RecordLine& line) {
  return (line.command == "load" || line.command == "verify") && !line.device_key.empty() &&
         !line.list_sha256.empty();
}

// What a line says of a job that did not end ok: its plain words, else its result word.
std::string Why(const RecordLine& line) {
  if (const auto it = line.rest.find("plain"); it != line.rest.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return line.result;
}

// A station's lines in the order it wrote them: by its sequence (every line read has one), the
// same number in the order read.
std::vector<const RecordLine*> InOrder(std::vector<const GatheredLine*> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const GatheredLine* a, const GatheredLine* b) {
    const auto rank = [](const GatheredLine* l) {
      // Pairs compare by sequence first, then by reading order, so lines that share a number keep
      // the order they were read in. Sequences 7, none, 3 come out as 3, 7, none.
      return std::make_pair(l->line.sequence.value_or(UINT64_MAX), l->order);
    };
    return rank(a) < rank(b);
  });
  std::vector<const RecordLine*> ordered;
  for (const GatheredLine* line : lines) ordered.push_back(&line->line);
  return ordered;
}

// The list most stations' newest device line names; the newest time among equals.
std::string NewestList(const std::map<std::string, std::vector<const RecordLine*>>& stations) {
  std::map<std::string, std::pair<std::size_t, long long>> named;
  for (const auto& [station, lines] : stations) {
    // Searching from the back gives each station one vote, its last load or verify line in
    // sequence order. A time that cannot be parsed counts as 0 and so never wins a tie.
    const auto newest = std::find_if(lines.rbegin(), lines.rend(),
                                     [](const RecordLine* l) { return WritesOrVerifies(*l); });
    if (newest == lines.rend()) continue;
    auto& [count, time] = named[(*newest)->list_sha256];
    ++count;
    time = std::max(time, UtcMilliseconds((*newest)->time).value_or(0));
  }
  std::string list;
  std::pair<std::size_t, long long> best{0, 0};
  for (const auto& [sha256, figures] : named) {
    // The station count decides before the time: 3 stations with an old time beat 2 with a new
    // one. Where both are equal, the hash that sorts first stays, because only a greater pair
    // replaces it.
    if (figures > best) {
      best = figures;
      list = sha256;
    }
  }
  return list;
}

// A string field of a line's own; empty where it has none.
std::string TextOf(const RecordLine& line, const char* field) {
  const auto it = line.rest.find(field);
  return it != line.rest.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The list's file name and signed comment, as the last line of it that tells them says.
void NameList(const Gathered& gathered, FleetReport& report) {
  for (const GatheredLine& gathered_line : gathered.lines) {
    const RecordLine& line = gathered_line.line;
    if (report.list_sha256.empty() || line.list_sha256 != report.list_sha256) continue;
    if (const std::string path = TextOf(line, "list"); !path.empty()) {
      // Either slash ends the folder part, whatever system the station ran on. Without one, npos +
      // 1 wraps to 0 and the whole text is kept.
      report.list_name = path.substr(path.find_last_of("/\\") + 1);
    }
    if (const std::string comment = TextOf(line, "signed_comment"); !comment.empty()) {
      report.list_comment = comment;
    }
  }
}

// The serial number the line's device told; empty where it told none.
std::string SerialOf(const RecordLine& line) {
  const auto device = line.rest.find("device");
  if (device == line.rest.end() || !device->is_object()) return {};
  const auto serial = device->find("serial");
  return serial != device->end() && serial->is_string() ? serial->get<std::string>() : "";
}

// A device is its seat and the serial its lines tell: devices swapped one after another at one
// seat are each counted by their own latest line. A line that tells no serial is about the
// device last seen at its seat; a seat's lines before any serial belong to the first serial it
// tells.
class SeatedDevices {
 public:
  DeviceCount* Find(const RecordLine& line) {
    const auto it = devices_.find({line.device_key, SerialAt(line)});
    return it != devices_.end() ? &it->second : nullptr;
  }
  DeviceCount& Take(const RecordLine& line) {
    DeviceCount& device = devices_[{line.device_key, SerialAt(line)}];
    device.key = line.device_key;
    return device;
  }
  // Marks the line's serial as the one now at its seat.
  void Seat(const RecordLine& line) {
    const std::string serial = SerialOf(line);
    if (serial.empty()) return;
    const auto [seat, first] = seated_.try_emplace(line.device_key, serial);
    if (first) {
      if (const auto unnamed = devices_.find({line.device_key, ""}); unnamed != devices_.end()) {
        auto node = devices_.extract(unnamed);
        node.key().second = serial;
        devices_.insert(std::move(node));
      }
    }
    seat->second = serial;
  }
  std::vector<DeviceCount> Counted() && {
    std::vector<DeviceCount> counted;
    for (auto& [seat, device] : devices_) counted.push_back(std::move(device));
    return counted;
  }

 private:
  std::string SerialAt(const RecordLine& line) const {
    const std::string serial = SerialOf(line);
    if (!serial.empty()) return serial;
    const auto seat = seated_.find(line.device_key);
    return seat != seated_.end() ? seat->second : std::string();
  }
  std::map<std::pair<std::string, std::string>, DeviceCount> devices_;  // by seat, serial
  std::map<std::string, std::string> seated_;                           // seat: serial last told
};

// Each device's state for `list` after every line of its station about it.
std::vector<DeviceCount> Devices(const std::vector<const RecordLine*>& lines,
                                 const std::string& list) {
  SeatedDevices devices;
  for (const RecordLine* line : lines) {
    if (line->device_key.empty()) continue;
    devices.Seat(*line);
    const bool of_list = WritesOrVerifies(*line) && line->list_sha256 == list;
    if (line->result == "busy") {
      // Another program worked on it: this job sent nothing, so it changes nothing.
      if (of_list && devices.Find(*line) == nullptr) {
        DeviceCount& device = devices.Take(*line);
        device.why = Why(*line);
        device.serial = SerialOf(*line);
      }
      continue;
    }
    if (of_list) {
      DeviceCount& device = devices.Take(*line);
      device.holds = line->result == "ok";
      device.skipped = device.holds && line->skipped;
      device.why = device.holds ? std::string() : Why(*line);
      // One that holds it tells the serial of the line that wrote it, none where that told none.
      if (const std::string serial = SerialOf(*line); device.holds || !serial.empty()) {
        device.serial = serial;
      }
      device.time = device.holds ? line->time : std::string();
      continue;
    }
    DeviceCount* found = devices.Find(*line);
    if (found == nullptr || !found->holds) continue;
    DeviceCount& device = *found;
    const auto lose = [&device](const char* why) {
      device = {device.key, false, false, why, device.serial, {}};
    };
    if (line->command == "erase") {
      lose("erased afterwards");
    } else if (line->command == "load") {
      lose("loaded with another list afterwards");
    } else if (line->command == "verify" && line->result == "ok" && !line->list_sha256.empty()) {
      lose("found holding another list afterwards");
    }
  }
  return std::move(devices).Counted();
}

// The gaps and doubled numbers among a station's lines (in their order, by sequence), and how
// many lines share a number with a line that says something else: those are damage, for which
// of them tells what was done cannot be known. A line gathered twice is the same line twice.
std::size_t Sequences(const std::vector<const RecordLine*>& lines, StationCount& count) {
  std::size_t conflicting = 0;
  std::uint64_t next = 1;
  for (std::size_t i = 0; i < lines.size() && lines[i]->sequence;) {
    const std::uint64_t number = *lines[i]->sequence;
    std::size_t end = i + 1;
    bool differ = false;
    for (; end < lines.size() && lines[end]->sequence == number; ++end) {
      differ = differ || !(*lines[end] == *lines[i]);
    }
    if (end - i > 1) count.duplicates.push_back(number);
    if (differ) conflicting += end - i;
    if (number > next) count.gaps.emplace_back(next, number - 1);
    next = number + 1;
    i = end;
  }
  return conflicting;
}

}  // namespace

// The order of the tests is the order of precedence: damage hides every other state, as the lost
// lines might have changed it.
const char* StationCount::State() const {
  if (damaged > 0) return "damaged";
  if (!sent) return "silent";
  if (Failed()) return "failed";
  return failed == 0 ? "done" : "incomplete";
}

std::optional<double> FleetReport::DonePercent() const {
  // No devices is kept apart from 0 percent, and the division by zero is avoided.
  if (devices == 0) return std::nullopt;
  return 100.0 * static_cast<double>(done) / static_cast<double>(devices);
}

FleetReport MakeFleetReport(const Gathered& gathered, const std::string& list_sha256,
                            const std::vector<std::string>& expected) {
  std::map<std::string, std::vector<const GatheredLine*>> by_station;
  for (const GatheredLine& line : gathered.lines) by_station[line.line.station].push_back(&line);
  std::map<std::string, std::vector<const RecordLine*>> stations;
  for (auto& [station, lines] : by_station) stations[station] = InOrder(lines);
  std::map<std::string, std::pair<std::size_t, std::size_t>> files;  // damaged, foreign
  for (const GatheredFile& file : gathered.files) {
    auto& [damaged, foreign] = files[file.station.empty() ? file.path : file.station];
    damaged += file.damaged;
    foreign += file.foreign;
  }

  FleetReport report;
  report.list_sha256 = list_sha256.empty() ? NewestList(stations) : list_sha256;
  report.unread = gathered.unread;
  NameList(gathered, report);
  std::set<std::string> names(expected.begin(), expected.end());
  for (const auto& [station, lines] : stations) names.insert(station);
  for (const auto& [station, figures] : files) {
    if (figures.first > 0) names.insert(station);
  }
  for (const std::string& station : names) {
    StationCount count;
    count.station = station;
    const auto it = stations.find(station);
    const std::vector<const RecordLine*> none;
    const std::vector<const RecordLine*>& lines = it != stations.end() ? it->second : none;
    count.devices = Devices(lines, report.list_sha256);
    // No device line for the list: the last line of the list says why (refused, no device).
    const RecordLine* of_list = nullptr;
    for (const RecordLine* line : lines) {
      if (!report.list_sha256.empty() && line->list_sha256 == report.list_sha256) of_list = line;
    }
    if (count.devices.empty() && of_list != nullptr) count.failure = Why(*of_list);
    if (const auto file = files.find(station); file != files.end()) {
      count.damaged = file->second.first;
      count.foreign = file->second.second;
    }
    count.damaged += Sequences(lines, count);
    count.sent = of_list != nullptr;
    if (!lines.empty()) count.last_time = lines.back()->time;
    const bool was_expected =
        std::find(expected.begin(), expected.end(), station) != expected.end();
    if (!count.sent && !was_expected && count.damaged == 0) continue;  // other lists only
    if (!count.sent && was_expected && count.damaged == 0) report.silent.push_back(station);
    if (count.Failed()) report.failed_stations.push_back(station);
    if (count.damaged > 0) report.damaged_stations.push_back(station);
    for (const DeviceCount& device : count.devices) {
      ++(device.holds ? count.done : count.failed);
      if (device.holds && device.skipped) ++count.skipped;
    }
    report.devices += count.devices.size();
    report.done += count.done;
    report.skipped += count.skipped;
    report.failed += count.failed;
    report.stations.push_back(std::move(count));
  }
  return report;
}

std::vector<Shortfall> Shortfalls(const FleetReport& report) {
  // A reason is cut where it would make the line long: the report has it whole.
  constexpr std::size_t kReasonBytes = 100;
  const auto cut = [](std::string text) {
    if (text.size() <= kReasonBytes) return text;
    // Steps back while the byte at the cut continues a UTF-8 character, so none is split: with a
    // two-byte character at bytes 99 and 100, the text ends after 99 bytes.
    std::size_t end = kReasonBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
  };
  std::vector<Shortfall> shortfalls;
  for (const StationCount& count : report.stations) {
    // As a string_view the state is compared by its text, not by its address.
    const std::string_view state = count.State();
    if (state == "done") continue;
    std::string why;
    if (state == "damaged") {
      why = "damaged records";
    } else if (state == "silent") {
      why = "sent nothing";
    } else if (state == "failed") {
      why = "failed: " + cut(count.failure);
    } else {
      // This search finds a device whenever it runs: "incomplete" means the failed count is above
      // 0, and that count comes from these same devices.
      const auto first = std::find_if(count.devices.begin(), count.devices.end(),
                                      [](const DeviceCount& device) { return !device.holds; });
      why = std::to_string(count.failed) + " of " + std::to_string(count.devices.size()) +
            " devices do not hold the list (" + first->key + ": " + cut(first->why) + ")";
    }
    shortfalls.push_back({count.station, why});
  }
  return shortfalls;
}

GateVerdict Judge(const FleetReport& report, const Gate& gate) {
  // A gathered entry that could not be read weighs as much as a damaged line.
  const bool damaged = !report.damaged_stations.empty() || !report.unread.empty();
  const double silent_percent = report.stations.empty()
                                    ? 0.0
                                    : 100.0 * static_cast<double>(report.silent.size()) /
                                          static_cast<double>(report.stations.size());
  // The 1e-9 here and below keeps rounding from failing a share that equals its limit. Failed
  // stations are tested separately because they bring no devices and so never lower the done
  // percentage.
  const bool stations_done =
      silent_percent <= gate.max_silent + 1e-9 && report.failed_stations.empty();
  const std::optional<double> percent = report.DonePercent();
  const bool all_done = percent && report.done == report.devices && report.silent.empty() &&
                        report.failed_stations.empty();
  // With a minimum of 95, 19 of 20 devices pass and 18 do not. Even 100 percent falls short when a
  // station failed or too many are silent. Without a minimum this is true, so the result is never
  // "below-threshold".
  const bool threshold =
      !gate.min_done || (percent && *percent + 1e-9 >= *gate.min_done && stations_done);
  GateVerdict verdict;
  verdict.passed = !gate.min_done || (threshold && (!damaged || gate.allow_damaged));
  // Damage is named before anything else unless the gate allows it, and then passes only where no
  // minimum is set.
  if (damaged && !gate.allow_damaged) {
    verdict.result = "damaged";
  } else if (!percent) {
    verdict.result = "no-evidence";
    verdict.passed = !gate.min_done;
  } else if (all_done) {
    verdict.result = "ok";
  } else {
    // A silent station within the allowed share lets the gate pass but still gives "incomplete",
    // as "ok" needs every station to have reported.
    verdict.result = threshold ? "incomplete" : "below-threshold";
  }
  return verdict;
}

}  // namespace quorvane::records

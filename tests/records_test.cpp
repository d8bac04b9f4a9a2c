// The records a fleet's gate reads: gathered from files others may write, counted only where
// they are evidence that a device holds the list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/fleet_report.h"
#include "records/gather.h"
#include "records/record_line.h"
#include "records/recorded.h"
#include "records/station_log.h"
#include "tests/test_support.h"

namespace quorvane::records {
namespace {

using testing::TempDir;

constexpr const char* kList = "1111";
constexpr const char* kOther = "2222";

// A line as a station writes it; `time` in 2026 unless given.
std::string Line(const std::string& station, std::uint64_t sequence, const std::string& command,
                 const std::string& device, const std::string& result, const std::string& list,
                 const std::string& plain = {}, const std::string& time = {}) {
  RecordLine line;
  line.station = station;
  line.sequence = sequence;
  line.command = command;
  line.device_key = device;
  line.result = result;
  line.list_sha256 = list;
  // The last digit of the second follows the sequence: 3 gives 09:00:03, but 10 gives 09:00:00,
  // earlier than 9's 09:00:09. Lines of one station must therefore be ordered by sequence, not by
  // time.
  line.time =
      time.empty() ? "2026-12-17T09:00:0" + std::to_string(sequence % 10) + ".000+01:00" : time;
  // The plain text is what the report later gives as the reason of a failure; without one the key
  // is left out altogether.
  if (!plain.empty()) line.rest["plain"] = plain;
  // LineText ends the line with its line feed, so the results of several calls can be joined with
  // + into a record file.
  return LineText(line);
}

// One set of station files and what must come of it: `check` looks at the report's counts,
// `result` at the gate's word on the same report.
struct Case {
  const char* name;
  // Each station's record file, by folder name.
  std::vector<std::pair<std::string, std::string>> files;
  std::string list;  // --list-sha256; empty: the newest
  std::vector<std::string> expected;
  // What the report must say.
  std::function<void(const FleetReport&)> check;
  const char* result;  // the gate's word with --min-done 100
};

// Returns a copy. A name the report lacks fails the test without ending it, and the caller goes on
// with an empty count.
StationCount Station(const FleetReport& report, const std::string& name) {
  for (const StationCount& count : report.stations) {
    if (count.station == name) return count;
  }
  ADD_FAILURE() << "no station " << name;
  return {};
}

// Each case is written to disk and taken through the whole path: Gather reads the files,
// MakeFleetReport counts them for one list, Judge gives the verdict. A device counts as done by
// where its lines leave it, so the order of the lines within a station matters in most cases.
TEST(FleetReport, CountsOnlyEvidence) {
  const std::string a_done = Line("A", 1, "load", "1-1", "ok", kList);
  const Case cases[] = {
      {"a run with no device, a refused list and an erase after the load are not done",
       {{"A", a_done},
        {"B", Line("B", 1, "load", "", "no-device", kList, "No barcode device is plugged in.")},
        {"C", Line("C", 4, "load", "", "rejected", kList, "This list is not signed by a key")},
        {"D", Line("D", 1, "load", "1-1", "ok", kList) + Line("D", 2, "erase", "1-1", "ok", "")}},
       "",
       {"A", "B", "C", "D"},
       [](const FleetReport& r) {
         // Seat 1-1 at A and seat 1-1 at D are two devices, as a key tells devices apart only
         // within its station. B and C name no device, so they add nothing to this count and
         // appear as failed stations instead.
         EXPECT_EQ(r.devices, 2u);
         EXPECT_EQ(r.done, 1u);
         EXPECT_EQ(r.failed_stations, (std::vector<std::string>{"B", "C"}));
         EXPECT_EQ(Station(r, "B").failure, "No barcode device is plugged in.");
         EXPECT_EQ(Station(r, "D").devices[0].why, "erased afterwards");
       },
       "below-threshold"},
      {"no records at all is no evidence",
       {},
       kList,
       {},
       [](const FleetReport& r) { EXPECT_FALSE(r.DonePercent().has_value()); },
       "no-evidence"},
      {"a later failure, interruption, other list or difference takes the list away",
       {{"A", a_done + Line("A", 2, "load", "1-1", "interrupted", kList) +
                  Line("A", 3, "load", "1-2", "ok", kList) +
                  Line("A", 4, "load", "1-2", "ok", kOther) +
                  Line("A", 5, "verify", "1-3", "ok", kList) +
                  Line("A", 6, "verify", "1-3", "different", kList) +
                  Line("A", 7, "load", "1-4", "failed", kList) +
                  Line("A", 8, "load", "1-4", "ok", kList) + Line("A", 9, "read", "1-4", "ok", "") +
                  Line("A", 10, "load", "1-4", "busy", kList)}},
       kList,
       {},
       [](const FleetReport& r) {
         EXPECT_EQ(r.devices, 4u);
         // 1-4: its failure mended by a later load; a read, or a job that found it worked on by
         // another program and sent nothing, changes nothing.
         EXPECT_EQ(r.done, 1u);
         EXPECT_EQ(Station(r, "A").devices[1].why, "loaded with another list afterwards");
       },
       "below-threshold"},
      {"the newest list is by each station's sequence, never a refused run or a time",
       {{"A", Line("A", 1, "load", "1-1", "ok", kOther, "", "2100-01-01T00:00:00.000+00:00") +
                  Line("A", 2, "load", "1-1", "ok", kList)},
        {"B", Line("B", 1, "load", "1-1", "ok", kList) +
                  Line("B", 2, "load", "", "rejected", "9999", "not signed")}},
       "",
       {},
       [](const FleetReport& r) { EXPECT_EQ(r.list_sha256, kList); },
       "ok"},
      {"a line cut short, damaged or too long damages its station",
       {{"A", a_done + "{\"station\":\"A\",\"command\":\"lo"},
        {"B", Line("B", 1, "load", "1-1", "ok", kList) + std::string(70 * 1024, 'x') + "\n"},
        {"C", Line("C", 1, "load", "1-1", "ok", kList) + "not json\n"}},
       "",
       {},
       [](const FleetReport& r) {
         // The whole lines ahead of the damage still count, so all three devices are done. The
         // gate refuses even so, since a lost line could have told of an erase or a failure.
         EXPECT_EQ(r.damaged_stations, (std::vector<std::string>{"A", "B", "C"}));
         EXPECT_EQ(r.done, 3u);
       },
       "damaged"},
      {"a line naming another station in a station's file is foreign",
       {{"A", a_done + Line("A", 2, "load", "1-2", "ok", kList) +
                  Line("B", 2, "load", "1-1", "ok", kList)},
        {"B", Line("B", 1, "load", "1-1", "failed", kList)}},
       "",
       {},
       [](const FleetReport& r) {
         // The line for B in A's file says that B's 1-1 was loaded, with a higher sequence than
         // B's own failure. It is counted as foreign and must not mend that failure, so B keeps
         // its one failed device.
         EXPECT_EQ(Station(r, "A").foreign, 1u);
         EXPECT_EQ(Station(r, "B").failed, 1u);
       },
       "below-threshold"},
      {"devices one after another at one seat are told apart; a re-run supersedes",
       {{"A", Line("A", 1, "load", "port1", "failed", kList) +
                  Line("A", 2, "load", "port1#2", "failed", kList) +
                  Line("A", 3, "load", "port1#3", "ok", kList)},
        {"B", Line("B", 1, "load", "SIM1", "failed", kList) +
                  Line("B", 2, "load", "SIM1", "ok", kList)}},
       kList,
       {},
       [](const FleetReport& r) {
         // A's seat had three devices, told apart by #2 and #3, of which the third is done. B's
         // two lines share the key SIM1, so they are one device and the later line decides: 3 + 1
         // devices, 1 + 1 done.
         EXPECT_EQ(r.devices, 4u);
         EXPECT_EQ(r.done, 2u);
       },
       "below-threshold"},
      {"an expected station with nothing of the list is silent",
       {{"A", a_done}, {"B", Line("B", 1, "load", "1-1", "ok", kOther)}},
       kList,
       {"A", "B"},
       [](const FleetReport& r) { EXPECT_EQ(r.silent, (std::vector<std::string>{"B"})); },
       "below-threshold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Made even when the case has no stations, so that the case without records gathers an empty
    // folder rather than a missing one.
    std::filesystem::create_directories(dir.File("records"));
    for (const auto& [station, text] : c.files) {
      std::filesystem::create_directories(dir.File("records/" + station));
      dir.Write("records/" + station + "/records.jsonl", text);
    }
    const auto gathered = Gather({dir.File("records")});
    ASSERT_TRUE(gathered.ok()) << gathered.error().message;
    const FleetReport report = MakeFleetReport(gathered.value(), c.list, c.expected);
    c.check(report);
    // Asks for 100 percent done and does not allow damage. The limit for silent stations stays at
    // its default, under which one silent station is enough to fail the gate.
    const GateVerdict verdict = Judge(report, {100.0, false});
    EXPECT_STREQ(verdict.result, c.result);
    // "ok" is the one word that goes with a pass, so the word and the flag cannot drift apart.
    EXPECT_EQ(verdict.passed, std::string(c.result) == "ok");
  }
}

TEST(FleetReport, DamageCanBeAllowedAndNoGateOnlyTells) {
  TempDir dir;
  dir.Write("a.jsonl", Line("A", 1, "load", "1-1", "ok", kList) + "{\"cut");
  const auto gathered = Gather({dir.File("a.jsonl")});
  ASSERT_TRUE(gathered.ok());
  const FleetReport report = MakeFleetReport(gathered.value(), "", {});
  EXPECT_FALSE(Judge(report, {100.0, false}).passed);
  EXPECT_TRUE(Judge(report, {100.0, true}).passed);
  EXPECT_STREQ(Judge(report, {100.0, true}).result, "ok");
  // Without a minimum there is no gate: the report passes although it is damaged and damage is not
  // allowed.
  EXPECT_TRUE(Judge(report, {std::nullopt, false}).passed);
}

// A station switched off is counted apart from devices that failed: a rollout may tolerate a
// share of silent stations, never a station that refused the list. What keeps each station from
// the list is told in one short phrase, and the list by the name and comment its lines give.
TEST(FleetReport, SilentStationsHaveAThresholdOfTheirOwn) {
  TempDir dir;
  // Line has no parameter for the list's name or comment, so they are added to the parsed JSON.
  // dump() writes no line feed, which is why one is appended below. The report must keep just the
  // last part of the path.
  nlohmann::json named = nlohmann::json::parse(Line("A", 1, "load", "1-1", "ok", kList));
  named["list"] = "/srv/lists/price-list.txt";
  named["signed_comment"] = "Autumn prices";
  dir.Write("A.jsonl", named.dump() + "\n");
  dir.Write("B.jsonl",
            Line("B", 1, "load", "1-1", "ok", kList) +
                Line("B", 2, "load", "1-2", "failed", kList, "The device did not answer."));
  dir.Write("E.jsonl", Line("E", 1, "load", "", "rejected", kList, "Not signed by a trusted key."));
  // Takes the names by value because it turns them into full paths in place.
  const auto gather = [&](std::vector<std::string> files) {
    for (std::string& file : files) file = dir.File(file);
    const auto gathered = Gather(files);
    EXPECT_TRUE(gathered.ok());
    return gathered.value();
  };
  const FleetReport report =
      MakeFleetReport(gather({"A.jsonl", "B.jsonl"}), kList, {"A", "B", "C"});
  EXPECT_EQ(report.list_name, "price-list.txt");
  EXPECT_EQ(report.list_comment, "Autumn prices");
  std::vector<std::string> lines;
  // A holds the list on its one device and so gives no line. B is named with the seat and its
  // reason, C for having sent nothing at all.
  for (const Shortfall& shortfall : Shortfalls(report)) lines.push_back(shortfall.Line());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "B: 1 of 2 devices do not hold the list (1-2: The device did not answer.)",
                       "C: sent nothing"}));
  // One of the three expected stations is silent, 33.3 percent: a limit of 34 lets it through, 33
  // does not, and nothing is rounded in its favour. The gate asking for 100 fails on B's seat 1-2
  // although the silence is allowed.
  const struct {
    double min_done;
    double max_silent;
    bool passed;
  } gates[] = {{50, 0, false}, {50, 34, true}, {100, 34, false}, {50, 33, false}};
  for (const auto& gate : gates) {
    EXPECT_EQ(Judge(report, {gate.min_done, false, gate.max_silent}).passed, gate.passed)
        << gate.min_done << " " << gate.max_silent;
  }
  // Station E refused the list. Even with every station allowed to be silent and half the devices
  // enough, that one refusal must fail the gate.
  const FleetReport refused = MakeFleetReport(gather({"A.jsonl", "E.jsonl"}), kList, {"A", "E"});
  EXPECT_FALSE(Judge(refused, {50, false, 100}).passed);
}

#ifndef _WIN32
TEST(FleetReport, LinksInAGatheredFolderAreNotFollowed) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("records/A"));
  // The link's target is a good record of a finished load, so following it would show up as a line
  // gathered and a device done.
  const std::string elsewhere =
      dir.Write("elsewhere.jsonl", Line("A", 1, "load", "1-1", "ok", kList));
  std::filesystem::create_symlink(elsewhere, dir.File("records/A/records.jsonl"));
  const auto gathered = Gather({dir.File("records")});
  ASSERT_TRUE(gathered.ok());
  EXPECT_TRUE(gathered->lines.empty());
  ASSERT_EQ(gathered->unread.size(), 1u);
  // The link is reported as unread rather than passed over in silence, and even a minimum of 0
  // percent does not let such a report pass.
  EXPECT_FALSE(Judge(MakeFleetReport(gathered.value(), kList, {}), {0.0, false}).passed);
}
#endif

TEST(RecordLine, ReadsBackWhatWasWritten) {
  RecordLine line;
  line.station = "shop 7";
  line.command = "load";
  line.device_key = "1-1";
  line.result = "ok";
  line.list_sha256 = kList;
  line.time = "2026-12-17T09:00:00.000+01:00";
  line.skipped = true;
  line.sequence = 12;
  // Keys without a member of their own live in `rest`, nested values included, and must survive
  // being written and read.
  line.rest = {{"log", {{{"text", "Complete!!"}}}}, {"signed_by", "B4850F"}};
  const std::string text = LineText(line);
  ASSERT_TRUE(text.ends_with("\n"));
  // ReadLine takes a line without its line feed. The result is compared by writing it again, which
  // covers the fields and `rest` in one check.
  const auto read = ReadLine(text.substr(0, text.size() - 1));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(LineText(read.value()), text);
  // The two objects show that a command without a result is refused, and so is a result without a
  // command. The others are an empty line, JSON that is no object, and an object cut short.
  for (const char* damaged : {"", "[]", "{\"command\":\"load\"}", "{\"result\":\"ok\"}", "{"}) {
    EXPECT_FALSE(ReadLine(damaged).ok()) << damaged;
  }
}

TEST(StationLog, NumbersEveryLineOnceAndKeepsTheCounterFirst) {
  TempDir dir;
  RecordLine line;
  line.command = "load";
  line.result = "ok";
  // The caller's line carries no number: AppendToStationLog takes the next one from the counter
  // beside the record and returns it. In a fresh folder the first is 1.
  for (std::uint64_t n = 1; n <= 3; ++n) {
    const auto kept = AppendToStationLog(dir.File(""), line);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(kept.value(), n);
  }
  // The counter file holds the last number given out, not the next one: after three lines it reads
  // 3.
  std::ifstream counter(SequenceFile(dir.File("")));
  std::uint64_t kept = 0;
  counter >> kept;
  EXPECT_EQ(kept, 3u);
  // A counter that is no number appends nothing: no line may get a number twice.
  dir.Write("sequence", "x\n");
  EXPECT_FALSE(AppendToStationLog(dir.File(""), line).ok());
  // Reads the record itself to show that the refused append left no fourth line behind.
  const auto gathered = Gather({RecordFile(dir.File(""))});
  ASSERT_TRUE(gathered.ok());
  EXPECT_EQ(gathered->lines.size(), 3u);
#ifndef _WIN32
  // Neither file is opened through a link.
  dir.Write("sequence", "3\n");
  // The counter is valid again at this point, so the link now standing in the record's place is
  // what makes the append fail.
  std::filesystem::rename(RecordFile(dir.File("")), dir.File("moved.jsonl"));
  std::filesystem::create_symlink(dir.File("moved.jsonl"), RecordFile(dir.File("")));
  EXPECT_FALSE(AppendToStationLog(dir.File(""), line).ok());
#endif
}

// `line` as told by a device with the serial `serial`.
std::string WithSerial(std::string line, const std::string& serial) {
  line.pop_back();  // the line feed
  auto json = nlohmann::json::parse(line);
  json["device"] = {{"serial", serial}};
  return json.dump() + "\n";
}

// A device is its seat and its serial: devices swapped one after another at one port each count
// by their own latest line; where lines tell no serial, or the same one, the seat is the device.
TEST(FleetReport, CountsEachSerialAtASeatAsADevice) {
  const auto load = [](std::uint64_t n, const std::string& seat, const std::string& result,
                       const std::string& serial) {
    const std::string line = Line("A", n, "load", seat, result, kList);
    return serial.empty() ? line : WithSerial(line, serial);
  };
  const struct {
    const char* name;
    std::string record;
    std::vector<std::string> expected;  // key/serial=holds or why, in the report's order
  } rows[] = {
      {"ThreeSerialsFailedFailedOk",
       load(1, "1-1", "failed", "S1") + load(2, "1-1", "failed", "S2") + load(3, "1-1", "ok", "S3"),
       {"1-1/S1=failed", "1-1/S2=failed", "1-1/S3=holds"}},
      {"OneSerialFailedThenOk",
       load(1, "1-1", "failed", "S1") + load(2, "1-1", "ok", "S1"),
       {"1-1/S1=holds"}},
      {"OneSerialOkThenFailed",
       load(1, "1-1", "ok", "S1") + load(2, "1-1", "failed", "S1"),
       {"1-1/S1=failed"}},
      {"NoSerialFailedThenOk",
       load(1, "1-1", "failed", "") + load(2, "1-1", "ok", ""),
       {"1-1/=holds"}},
      {"NoSerialOkThenFailed",
       load(1, "1-1", "ok", "") + load(2, "1-1", "failed", ""),
       {"1-1/=failed"}},
      {"LinesBeforeTheFirstSerialAreItsDevices",
       load(1, "1-1", "failed", "") + load(2, "1-1", "ok", "S1"),
       {"1-1/S1=holds"}},
      {"ALineWithoutSerialIsAboutTheSeatsLastDevice",
       load(1, "1-1", "ok", "S1") + load(2, "1-1", "ok", "S2") + load(3, "1-1", "failed", "") +
           Line("A", 4, "erase", "1-2", "ok", "") + load(5, "1-2", "ok", "S1") +
           Line("A", 6, "erase", "1-2", "ok", ""),
       {"1-1/S1=holds", "1-1/S2=failed", "1-2/S1=erased afterwards"}},
      {"AnotherListOnANewSerialLeavesTheOldOne",
       load(1, "1-1", "ok", "S1") + WithSerial(Line("A", 2, "load", "1-1", "ok", kOther), "S2"),
       {"1-1/S1=holds"}},
      {"ASharedSerialIsOneDeviceAtItsSeat",
       load(1, "1-1", "ok", "0000") + load(2, "1-1", "failed", "0000") +
           load(3, "1-2", "ok", "0000"),
       {"1-1/0000=failed", "1-2/0000=holds"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.Write("records.jsonl", row.record);
    const auto gathered = Gather({dir.File("records.jsonl")});
    ASSERT_TRUE(gathered.ok()) << gathered.error().message;
    const FleetReport report = MakeFleetReport(gathered.value(), kList, {});
    std::vector<std::string> got;
    for (const StationCount& count : report.stations) {
      for (const DeviceCount& device : count.devices) {
        got.push_back(device.key + "/" + device.serial + "=" +
                      (device.holds ? "holds" : device.why));
      }
    }
    EXPECT_EQ(got, row.expected);
    std::size_t holding = 0;
    for (const std::string& device : row.expected) holding += device.ends_with("=holds");
    EXPECT_EQ(report.devices, row.expected.size());
    EXPECT_EQ(report.done, holding);
    EXPECT_EQ(report.failed, row.expected.size() - holding);
  }
}

// What a station's own record lets a run leave alone: the seats whose last line wrote or
// verified the list, with their serial; nothing at all where the record cannot be trusted whole.
TEST(RecordedHolding, TakesOnlyAWholeRecordsWordForADevice) {
  const auto with_serial = [](std::string line, const std::string& serial) {
    line.pop_back();  // the line feed
    auto json = nlohmann::json::parse(line);
    json["device"] = {{"serial", serial}};
    return json.dump() + "\n";
  };
  const std::string loaded = with_serial(Line("shopA", 1, "load", "1-1", "ok", kList), "S1") +
                             with_serial(Line("shopA", 2, "load", "1-2", "ok", kList), "S2");
  const struct {
    const char* name;
    std::string record;
    std::vector<std::string> expected;  // key=serial
  } rows[] = {
      {"BothWritten", loaded, {"1-1=S1", "1-2=S2"}},
      {"VerifiedSince",
       loaded + with_serial(Line("shopA", 3, "verify", "1-1", "ok", kList), "S1"),
       {"1-1=S1", "1-2=S2"}},
      {"ErasedSince", loaded + Line("shopA", 3, "erase", "1-1", "ok", ""), {"1-2=S2"}},
      {"AnotherListSince", loaded + Line("shopA", 3, "load", "1-2", "failed", kOther), {"1-1=S1"}},
      {"FailedSince", loaded + Line("shopA", 3, "load", "1-1", "failed", kList), {"1-2=S2"}},
      {"ANumberMissing", loaded + Line("shopA", 4, "read", "1-1", "ok", ""), {}},
      {"ADamagedLine", loaded + "{\"command\":\n", {}},
      {"AnotherStationsFile", with_serial(Line("shopB", 1, "load", "1-1", "ok", kList), "S1"), {}},
      {"NoSerialTold", Line("shopA", 1, "load", "1-1", "ok", kList), {}},
      // Another device failed at the seat since: the one on record still holds it, by its own
      // latest line; the new one is read.
      {"AnotherSerialFailedAtItsSeat",
       loaded + with_serial(Line("shopA", 3, "load", "1-1", "failed", kList), "S3"),
       {"1-1=S1", "1-2=S2"}},
      {"AnotherSerialLoadedAtItsSeat",
       loaded + with_serial(Line("shopA", 3, "load", "1-1", "ok", kList), "S3"),
       {"1-1=S1", "1-1=S3", "1-2=S2"}},
      {"ItsSerialFailedSince",
       loaded + with_serial(Line("shopA", 3, "load", "1-1", "ok", kList), "S3") +
           with_serial(Line("shopA", 4, "load", "1-1", "failed", kList), "S1"),
       {"1-1=S3", "1-2=S2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.Write("records.jsonl", row.record);
    std::vector<std::string> got;
    for (const DeviceCount& device : RecordedHolding(dir.File(""), "shopA", kList)) {
      got.push_back(device.key + "=" + device.serial);
    }
    EXPECT_EQ(got, row.expected);
  }
  TempDir empty;
  EXPECT_TRUE(RecordedHolding(empty.File(""), "shopA", kList).empty());
}

// Which list each seat holds on record, whichever it is: what a dry run tells a seat by.
TEST(RecordedLists, TellsWhichListEachSeatHolds) {
  const auto with_serial = [](std::string line, const std::string& serial) {
    line.pop_back();
    auto json = nlohmann::json::parse(line);
    json["device"] = {{"serial", serial}};
    return json.dump() + "\n";
  };
  TempDir dir;
  dir.Write("records.jsonl", with_serial(Line("shopA", 1, "load", "1-1", "ok", kList), "S1") +
                                 with_serial(Line("shopA", 2, "load", "1-2", "ok", kList), "S2") +
                                 with_serial(Line("shopA", 3, "load", "1-2", "ok", kOther), "S2") +
                                 Line("shopA", 4, "erase", "1-1", "ok", ""));
  std::vector<std::string> got;
  for (const HeldList& held : RecordedLists(dir.File(""), "shopA")) {
    got.push_back(held.device.key + "=" + held.list_sha256);
  }
  EXPECT_EQ(got, (std::vector<std::string>{std::string("1-2=") + kOther}));
  dir.Write("records.jsonl", testing::ReadFile(dir.File("records.jsonl")) + "{\"cut");
  EXPECT_TRUE(RecordedLists(dir.File(""), "shopA").empty());
}

// A line's `sequence` is its place among the station's lines: only a whole number from 1 on is
// one. Any other form is damage; read as a number it would sort after every other line and
// stand as the station's newest word on a device.
TEST(RecordLine, OnlyAWholePositiveNumberIsASequence) {
  const auto with_sequence = [](std::string line, const char* sequence) {
    line.pop_back();  // the line feed
    auto json = nlohmann::json::parse(line);
    json["device"] = {{"serial", "S1"}};
    if (sequence == nullptr) {
      json.erase("sequence");
    } else {
      json["sequence"] = nlohmann::json::parse(sequence);
    }
    return json.dump();
  };
  // The device failed, and a later line that cannot be placed says it holds the list.
  const std::string failed = Line("shopA", 1, "load", "1-1", "failed", kList);
  const std::string held = Line("shopA", 2, "load", "1-1", "ok", kList);
  const char* damaged[] = {nullptr,
                           "null",
                           "\"7\"",
                           "-1",
                           "1.5",
                           "0",
                           "2.0",
                           "1e3",
                           "true",
                           "[2]",
                           "{\"n\":2}",
                           "9007199254740992",
                           "18446744073709551616"};
  for (const char* sequence : damaged) {
    SCOPED_TRACE(sequence == nullptr ? "missing" : sequence);
    const std::string text = with_sequence(held, sequence);
    EXPECT_FALSE(ReadLine(text).ok());
    TempDir dir;
    dir.Write("records.jsonl", failed + text + "\n");
    const auto gathered = Gather({RecordFile(dir.File(""))});
    ASSERT_TRUE(gathered.ok());
    ASSERT_EQ(gathered->files.size(), 1u);
    EXPECT_EQ(gathered->files[0].damaged, 1u);
    const FleetReport report = MakeFleetReport(gathered.value(), kList, {});
    EXPECT_EQ(report.damaged_stations, std::vector<std::string>{"shopA"});
    EXPECT_EQ(report.done, 0u);
    EXPECT_STREQ(Judge(report, {0.0, false}).result, "damaged");
    EXPECT_FALSE(Judge(report, {0.0, false}).passed);
    EXPECT_TRUE(RecordedHolding(dir.File(""), "shopA", kList).empty());
    EXPECT_TRUE(RecordedLists(dir.File(""), "shopA").empty());
  }
  // The largest number every JSON reader holds exactly is still one.
  const auto highest = ReadLine(with_sequence(held, "9007199254740991"));
  ASSERT_TRUE(highest.ok());
  EXPECT_EQ(highest->sequence, kMostSequence);
}

// Two lines with one number: the same line gathered twice is told and counted once; two that
// say different things (a counter that went back) are damage, whichever comes first.
TEST(FleetReport, LinesThatDifferUnderOneNumberAreDamage) {
  const std::string first = Line("shopA", 1, "load", "1-1", "ok", kList);
  const std::string second = Line("shopA", 2, "load", "1-2", "ok", kList);
  const std::string failed_as_2 = Line("shopA", 2, "load", "1-2", "failed", kList);
  const struct {
    const char* name;
    std::string record;
    std::size_t damaged;
    const char* result;  // with --min-done 100
  } rows[] = {
      {"Whole", first + second, 0, "ok"},
      {"GatheredTwice", first + second + second, 0, "ok"},
      {"OtherWordsAfter", first + second + failed_as_2, 2, "damaged"},
      {"OtherWordsBefore", first + failed_as_2 + second, 2, "damaged"},
      {"OfAnotherList", first + second + Line("shopA", 1, "erase", "1-1", "ok", ""), 2, "damaged"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.Write("a.jsonl", row.record);
    const auto gathered = Gather({dir.File("a.jsonl")});
    ASSERT_TRUE(gathered.ok());
    const FleetReport report = MakeFleetReport(gathered.value(), kList, {});
    ASSERT_EQ(report.stations.size(), 1u);
    EXPECT_EQ(report.stations[0].damaged, row.damaged);
    EXPECT_STREQ(Judge(report, {100.0, false}).result, row.result);
    EXPECT_EQ(Judge(report, {100.0, false}).passed, row.damaged == 0);
  }
}

// The counter beside the record is the station's own file and may be lost or put back from a
// copy: the next line is still numbered above every line the record holds, never with a
// number a line already has.
TEST(StationLog, ACounterLostOrPutBackCountsOnFromTheRecord) {
  TempDir dir;
  const std::string folder = dir.File("");
  RecordLine line;
  line.command = "load";
  line.result = "ok";
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(AppendToStationLog(folder, line).ok());
  const auto next = [&] {
    const auto kept = AppendToStationLog(folder, line);
    EXPECT_TRUE(kept.ok()) << kept.error().message;
    return kept.ok() ? kept.value() : 0;
  };
  std::filesystem::remove(SequenceFile(folder));
  EXPECT_EQ(next(), 4u);
  EXPECT_EQ(testing::ReadFile(SequenceFile(folder)), "4\n");
  dir.Write("sequence", "1\n");
  EXPECT_EQ(next(), 5u);
  // A counter ahead of the record (a line that was not written) stays ahead: a gap, told.
  dir.Write("sequence", "9\n");
  EXPECT_EQ(next(), 10u);
  // The highest number counts wherever it stands, and damage is passed over.
  dir.Write("records.jsonl", testing::ReadFile(RecordFile(folder)) +
                                 Line("shopA", 20, "erase", "1-1", "ok", "") +
                                 Line("shopA", 12, "erase", "1-1", "ok", "") + "{\"cut\n");
  std::filesystem::remove(SequenceFile(folder));
  EXPECT_EQ(next(), 21u);
}

// A record whose last line was cut short (no line feed) keeps the next job's line whole, on a
// line of its own; and no number is handed out that the record's reader takes for damage.
TEST(StationLog, ALineCutShortOrACounterAtTheTopSpoilsNoNewLine) {
  TempDir dir;
  const std::string folder = dir.File("");
  RecordLine line;
  line.command = "load";
  line.result = "ok";
  line.station = "shopA";
  ASSERT_TRUE(AppendToStationLog(folder, line).ok());
  dir.Write("records.jsonl",
            testing::ReadFile(RecordFile(folder)) + "{\"station\":\"shopA\",\"cut");
  ASSERT_TRUE(AppendToStationLog(folder, line).ok());
  auto gathered = Gather({RecordFile(folder)});
  ASSERT_TRUE(gathered.ok());
  EXPECT_EQ(gathered->lines.size(), 2u);
  EXPECT_EQ(gathered->files.at(0).damaged, 1u);

  dir.Write("sequence", std::to_string(kMostSequence) + "\n");
  const auto kept = AppendToStationLog(folder, line);
  if (kept.ok()) {
    EXPECT_LE(kept.value(), kMostSequence);
  }
  gathered = Gather({RecordFile(folder)});
  ASSERT_TRUE(gathered.ok());
  EXPECT_EQ(gathered->files.at(0).damaged, 1u);
}

// Every test has a state folder of its own (tests/own_state_folder.cpp), whatever the developer
// exported: a job's records with no folder named land there, in a fresh temporary folder,
// never in the machine's (/var/lib/quorvane) or the user's.
TEST(StationLog, ATestKeepsItsRecordsInAFreshFolderOfItsOwn) {
  const auto folder = StateFolder({});
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  const std::string temp =
      std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
  EXPECT_TRUE(folder->starts_with(temp)) << folder.value();
  EXPECT_TRUE(std::filesystem::is_empty(folder.value())) << folder.value();
  RecordLine line;
  line.command = "load";
  line.result = "ok";
  ASSERT_TRUE(AppendToStation(line).ok());
  const auto gathered = Gather({RecordFile(folder.value())});
  ASSERT_TRUE(gathered.ok());
  EXPECT_EQ(gathered->lines.size(), 1u);
}

#ifndef _WIN32
// The state folder's own path may lead through a link, as systemd's DynamicUser= makes
// /var/lib/quorvane one: the station's record is still kept, in the folder the link names.
TEST(StationLog, KeepsTheRecordOfAStateFolderNamedThroughALink) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("private/quorvane"));
  std::filesystem::create_directory_symlink("private/quorvane", dir.File("quorvane"));
  const auto folder = StateFolder(dir.File("quorvane"));
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  EXPECT_EQ(std::filesystem::path(folder.value()),
            std::filesystem::canonical(dir.File("private/quorvane")));
  RecordLine line;
  line.command = "load";
  line.result = "ok";
  const auto kept = AppendToStationLog(folder.value(), line);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("private/quorvane/records.jsonl")));
}
#endif

}  // namespace
}  // namespace quorvane::records

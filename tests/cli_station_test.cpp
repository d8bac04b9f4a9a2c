// quorvane-cli on several devices at once: load, verify and erase with --all or --device more
// than once, watch, and devices --watch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "base/sha256.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"
#include "workflows/plain_words.h"

namespace quorvane::testing {
namespace {

const std::string kExample = std::string(QUORVANE_EXAMPLES) + "/barcodes.txt";

// Three devices, each with its flash in `dir`.
std::map<std::string, std::string> ThreeDevices(TempDir& dir) {
  return {{"HIDSIM_DEVICES", "3"},
          {"HIDSIM_FLASH", dir.File("f1")},
          {"HIDSIM_2_FLASH", dir.File("f2")},
          {"HIDSIM_3_FLASH", dir.File("f3")}};
}

// Whether the flash file holds the example's image, as inspect tells it.
bool HoldsExample(const std::string& flash) {
  return Cli({"inspect", "--flash", flash, "--lookup", "4010433218190"}).code == 0;
}

// "2026-12-15T17:31:02.123+01:00": a local time with its UTC offset, as records carry it.
bool StampedWithOffset(const nlohmann::json& time) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  return time.is_string() && std::regex_match(time.get<std::string>(), stamp);
}

TEST(CliStation, LoadAllWritesEveryDeviceAndRecordsEachOnce) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  const std::string record = dir.File("loads.jsonl");
  const CliRun run = DeviceCli(env, {"load", "--all", "--record", record, kExample});
  EXPECT_EQ(run.code, 0) << run.out;
  for (const char* flash : {"f1", "f2", "f3"}) {
    EXPECT_TRUE(HoldsExample(dir.File(flash))) << flash;
  }
  // Each job's lines carry its device's short name: its USB port here.
  for (const char* name : {"1-1: Complete!!", "1-2: Complete!!", "1-3: Complete!!"}) {
    EXPECT_NE(run.out.find(name), std::string::npos) << name;
  }
  EXPECT_NE(run.out.find("3 devices: 3 done, 0 already held the list, 0 failed"),
            std::string::npos);
  const std::string lines = ReadFile(record);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
  // A second run finds every device holding the list and writes nothing.
  const CliRun again =
      DeviceCli(env, {"load", "--all", "--skip-same", "--json", "--record", record, kExample});
  EXPECT_EQ(again.code, 0) << again.out;
  const auto document = nlohmann::json::parse(again.out);
  ASSERT_EQ(document["devices"].size(), 3u);
  EXPECT_EQ(document["changed"], false);  // what a deployment engine reports as no change
  for (const auto& device : document["devices"]) {
    EXPECT_EQ(device["result"], "ok");
    EXPECT_EQ(device["skipped"], true);
    EXPECT_EQ(device["changed"], false);
    EXPECT_EQ(device["record"]["written"], true);
  }
}

// The next day's list, one price changed: the device's one sector that holds it is written,
// and the summary says the list was brought up to date, not written whole.
TEST(CliStation, ASkipSameLoadOfAChangedListUpdatesOnlyWhatDiffers) {
  TempDir dir;
  std::map<std::string, std::string> env = {{"HIDSIM_MODE", "loader"},
                                            {"HIDSIM_FLASH", dir.File("flash")}};
  ASSERT_EQ(DeviceCli(env, {"load", kExample}).code, 0);
  std::string list = ReadFile(kExample);
  const std::size_t price = list.find("\t1.20\t");
  ASSERT_NE(price, std::string::npos);
  list.replace(price, 6, "\t1.25\t");
  const CliRun run = DeviceCli(env, {"load", "--skip-same", dir.Write("next-day.txt", list)});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("1 of 2 sectors differed: written and read back."), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nupdated 4.1 KB in "), std::string::npos) << run.out;
}

// Whether a device's trace holds a report the host sent.
bool SentAnything(const std::string& trace) {
  return std::filesystem::exists(trace) && ReadFile(trace).find("> ") != std::string::npos;
}

// Runs with --skip-recorded send nothing to a device the station's record says holds the list,
// so it stays in service; one swapped at its seat for another serial, or erased since, is
// loaded; a verify tells which it took on record.
TEST(CliStation, SkipRecordedLeavesTheDevicesOnRecordInService) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  for (const char* k : {"", "2_", "3_"}) {
    env[std::string("HIDSIM_") + k + "FAULT"] = std::string("port=1-") + (*k ? k[0] : '1');
  }
  const auto run = [&](std::vector<std::string> args) {
    for (const char* k : {"", "2_", "3_"}) {
      const std::string trace = dir.File(std::string("trace") + k);
      std::filesystem::remove(trace);
      env[std::string("HIDSIM_") + k + "TRACE"] = trace;
    }
    args.insert(args.end(), {"--all", "--json", "--skip-recorded", "--state-dir", dir.File("state"),
                             "--station-name", "shopA", kExample});
    const CliRun done = DeviceCli(env, args);
    EXPECT_EQ(done.code, 0) << done.out;
    const auto document = nlohmann::json::parse(done.out);
    std::map<std::string, nlohmann::json> devices;
    for (const auto& device : document["devices"]) devices[device["name"]] = device;
    return devices;
  };
  auto first = run({"load"});
  ASSERT_EQ(first.size(), 3u);
  for (const char* name : {"1-1", "1-2", "1-3"}) EXPECT_EQ(first[name]["recorded"], false) << name;

  env["HIDSIM_2_FAULT"] = "port=1-2,serial=OTHER";  // another device at the second seat
  auto second = run({"load"});
  EXPECT_EQ(second["1-1"]["recorded"], true);
  EXPECT_EQ(second["1-1"]["changed"], false);
  EXPECT_EQ(second["1-1"]["record"], nullptr);  // nothing happened to it: no line
  EXPECT_EQ(second["1-2"]["recorded"], false);
  EXPECT_EQ(second["1-2"]["changed"], true);
  EXPECT_FALSE(SentAnything(dir.File("trace")));
  EXPECT_TRUE(SentAnything(dir.File("trace2_")));
  EXPECT_FALSE(SentAnything(dir.File("trace3_")));

  auto verified = run({"verify"});
  for (const char* name : {"1-1", "1-2", "1-3"}) {
    EXPECT_EQ(verified[name]["verdict"], "recorded") << name;
  }
  for (const char* k : {"", "2_", "3_"})
    EXPECT_FALSE(SentAnything(dir.File(std::string("trace") + k)));

  ASSERT_EQ(DeviceCli(env, {"erase", "--yes", "--device", "1-3", "--state-dir", dir.File("state"),
                            "--station-name", "shopA"})
                .code,
            0);
  auto third = run({"load"});
  EXPECT_EQ(third["1-3"]["recorded"], false);
  EXPECT_TRUE(HoldsExample(dir.File("f3")));
  EXPECT_FALSE(SentAnything(dir.File("trace")));
}

// A dry run tells, from the record alone, which devices a load would leave, write or have to
// read, and sends nothing to any device nor keeps a line; a list the load would refuse is
// refused the same way.
TEST(CliStation, ADryRunTellsEachDevicesPlanAndSendsNothing) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  for (const char* k : {"", "2_", "3_"}) {
    env[std::string("HIDSIM_") + k + "FAULT"] = std::string("port=1-") + (*k ? k[0] : '1');
  }
  const std::vector<std::string> station = {"--state-dir", dir.File("state"), "--station-name",
                                            "shopA"};
  const auto cli = [&](std::vector<std::string> args) {
    args.insert(args.end(), station.begin(), station.end());
    return DeviceCli(env, args);
  };
  std::string other = ReadFile(kExample);
  other.replace(other.find("\t1.20\t"), 6, "\t1.25\t");
  const std::string other_list = dir.Write("other.txt", other);
  ASSERT_EQ(cli({"load", "--device", "1-1", "--device", "1-2", kExample}).code, 0);
  ASSERT_EQ(cli({"load", "--device", "1-2", other_list}).code, 0);
  const std::string record_before = ReadFile(dir.File("state/records.jsonl"));
  for (const char* k : {"", "2_", "3_"}) {
    env[std::string("HIDSIM_") + k + "TRACE"] = dir.File(std::string("trace") + k);
  }

  const CliRun run = cli({"load", "--dry-run", "--skip-recorded", "--json", kExample});
  EXPECT_EQ(run.code, 0) << run.out;
  const auto document = nlohmann::json::parse(run.out);
  std::map<std::string, std::string> plan;
  for (const auto& device : document["devices"]) plan[device["name"]] = device["plan"];
  EXPECT_EQ(plan, (std::map<std::string, std::string>{
                      {"1-1", "recorded"}, {"1-2", "write"}, {"1-3", "unknown"}}));
  EXPECT_EQ(document["changed"], true);

  const CliRun text = cli({"load", "--dry-run", "--skip-recorded", "--device", "1-1", kExample});
  EXPECT_EQ(text.code, 0) << text.out;
  EXPECT_NE(text.out.find("1-1 (serial SIM0001): on record as holding the list ("),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("A load would restart 0 of 1 devices"), std::string::npos) << text.out;

  const CliRun refused = cli({"load", "--dry-run", "--json", "--trusted-key",
                              std::string(QUORVANE_FIXTURES) + "/minisign/other.pub", kExample});
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_EQ(nlohmann::json::parse(refused.out)["result"], "rejected");

  for (const char* k : {"", "2_", "3_"}) {
    EXPECT_FALSE(SentAnything(dir.File(std::string("trace") + k))) << k;
  }
  EXPECT_EQ(ReadFile(dir.File("state/records.jsonl")), record_before);
}

TEST(CliStation, OnlyTheDevicesNamedAreTouched) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  env["HIDSIM_3_TRACE"] = dir.File("trace3");
  const CliRun run =
      DeviceCli(env, {"load", "--device", "SIM0001", "--device", "/dev/hidraw-sim1", kExample});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(HoldsExample(dir.File("f1")));
  EXPECT_TRUE(HoldsExample(dir.File("f2")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("f3")) && HoldsExample(dir.File("f3")));
  EXPECT_EQ(ReadFile(dir.File("trace3")), "");  // not one frame
}

TEST(CliStation, OneFailingDeviceEndsRedAloneAndSetsTheExitStatus) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  env["HIDSIM_2_FAULT"] = "unplug@40";
  const std::string record = dir.File("record.jsonl");
  const CliRun run = DeviceCli(env, {"load", "--all", "--json", "--record", record, kExample});
  EXPECT_EQ(run.code, 1) << run.out;
  const auto document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["result"], "failed");
  const auto& devices = document["devices"];
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0]["lamp"], "green");
  EXPECT_EQ(devices[1]["lamp"], "red");
  EXPECT_EQ(devices[1]["changed"], true);  // erased, then written in part
  EXPECT_EQ(document["changed"], true);
  EXPECT_EQ(devices[1]["log"].back()["text"], "WRITE Load failure!");
  EXPECT_EQ(devices[2]["lamp"], "green");
  // Unattended, the failure is told in the words the terminal shows under the device's text.
  const std::string plain = PlainWords("WRITE Load failure!");
  EXPECT_EQ(devices[1]["plain"], plain);
  EXPECT_FALSE(devices[0].contains("plain"));
  std::vector<std::string> plains;
  for (const auto& line : JsonLines(ReadFile(record))) {
    plains.push_back(line["result"] == "ok" ? "-" : line["plain"].get<std::string>());
  }
  std::sort(plains.begin(), plains.end());
  EXPECT_EQ(plains, (std::vector<std::string>{"-", "-", plain}));
  EXPECT_TRUE(HoldsExample(dir.File("f1")));
  EXPECT_FALSE(HoldsExample(dir.File("f2")));
  EXPECT_TRUE(HoldsExample(dir.File("f3")));
}

TEST(CliStation, VerifyAndEraseEveryDevice) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  ASSERT_EQ(DeviceCli(env, {"load", "--device", "1-1", "--device", "1-3", kExample}).code, 0);
  const CliRun verify = DeviceCli(env, {"verify", "--all", "--json", kExample});
  EXPECT_EQ(verify.code, 1) << verify.out;
  const auto document = nlohmann::json::parse(verify.out);
  std::vector<std::string> verdicts;
  for (const auto& device : document["devices"]) {
    verdicts.push_back(device["verdict"]);
    // Where and how much, as a verify of one device tells it.
    EXPECT_GT(device["chunks"].get<int>(), 0);
    EXPECT_EQ(device["differing_chunks"].get<int>() > 0, device["verdict"] == "different");
    EXPECT_EQ(device["first_difference"].is_null(), device["verdict"] == "same");
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"same", "different", "same"}));
  // The device that differs is blank: its plain line says it holds no list.
  EXPECT_EQ(document["devices"][1]["plain"],
            "The device holds no list. Load it to write this one.");
  // The run's word is its worst device's: a difference, not a failure.
  EXPECT_EQ(document["result"], "different");
  EXPECT_EQ(DeviceCli(env, {"erase", "--yes", "--all"}).code, 0);
  EXPECT_EQ(DeviceCli(env, {"verify", "--all", kExample}).code, 1);
  EXPECT_FALSE(HoldsExample(dir.File("f1")));
}

// One device, named or as --all finds it: the same entry in "devices", and its fields at the
// top level too, whichever way it was chosen; only the times of the log lines differ.
TEST(CliStation, OneDeviceGivesOneDocumentHoweverItIsChosen) {
  TempDir dir;
  const std::map<std::string, std::string> env = {{"HIDSIM_FLASH", dir.File("f1")}};
  const auto without_times = [](nlohmann::json json) {
    for (auto& line : json["log"]) line.erase("time");
    return json;
  };
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"load", kExample}, {"verify", kExample}, {"erase", "--yes"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<nlohmann::json> documents;
    for (const char* choice : {"--device", "--all"}) {
      std::vector<std::string> args = {command[0], "--json", choice};
      if (std::string(choice) == "--device") args.push_back("SIM0001");
      args.insert(args.end(), command.begin() + 1, command.end());
      const CliRun run = DeviceCli(env, args);
      documents.push_back(nlohmann::json::parse(run.out));
    }
    ASSERT_EQ(documents[0]["devices"].size(), 1U);
    ASSERT_EQ(documents[1]["devices"].size(), 1U);
    EXPECT_EQ(without_times(documents[0]["devices"][0]), without_times(documents[1]["devices"][0]));
    for (const auto& [field, value] : documents[0]["devices"][0].items()) {
      if (field == "name") continue;
      EXPECT_EQ(without_times(documents[1])[field], without_times(documents[0])[field]) << field;
    }
  }
}

// Refused before any device is touched, with a clear message and the documented code.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  int devices;  // simulated devices present
  int code;
  const char* says;
};

using testing::PrintTo;

class CliStationRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CliStationRefusal, SaysWhyAndTouchesNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  auto env = ThreeDevices(dir);
  env["HIDSIM_DEVICES"] = std::to_string(c.devices);
  if (c.devices == 0) {
    env["HIDSIM_DEVICES"] = "1";
    env["HIDSIM_MODE"] = "absent";
  }
  env["HIDSIM_TRACE"] = dir.File("trace");
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) {
    if (arg == "LIST") arg = kExample;
    if (arg == "BAD") arg = dir.Write("bad.txt", "Barcode\tName\r\n12,Pen\r\n");
    if (arg == "DUMP") arg = dir.File("dump.bin");
  }
  const CliRun run = DeviceCli(env, args);
  EXPECT_EQ(run.code, c.code) << run.out;
  EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(dir.File("trace")), "");
}

INSTANTIATE_TEST_SUITE_P(
    CliStation, CliStationRefusal,
    ::testing::Values(
        RefusalCase{"AllWithNoDevice",
                    {"load", "--all", "LIST"},
                    0,
                    3,
                    "--all: no barcode device is present"},
        RefusalCase{"SameDeviceTwice",
                    {"load", "--device", "SIM0001", "--device", "1-1", "LIST"},
                    2,
                    2,
                    "'1-1' names a device another --device names already"},
        RefusalCase{"OneNameFitsNone",
                    {"erase", "--yes", "--device", "SIM0001", "--device", "nosuch"},
                    2,
                    3,
                    "no barcode device has the path, USB port or serial number 'nosuch'"},
        RefusalCase{"ReadTakesOneDevice",
                    {"read", "--device", "SIM0001", "--device", "SIM0002", "-o", "DUMP"},
                    2,
                    2,
                    "read reads one device; name it with one --device"},
        RefusalCase{"AllBesideANamedDevice",
                    {"verify", "--all", "--device", "SIM0001", "LIST"},
                    2,
                    2,
                    "--all takes every device present"},
        RefusalCase{"ARejectedListArmsNothing", {"watch", "BAD"}, 2, 1, "The bar code in line 2"},
        RefusalCase{"OnlyNamingNothingPresent",
                    {"watch", "--only", "nosuch", "--timeout", "1", "LIST"},
                    2,
                    0,
                    "None of the devices --only names is present yet: waiting for them."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliStation, WatchLoadsArrivalsAndSkipsADeviceHoldingTheList) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  env["HIDSIM_DEVICES"] = "1";
  ASSERT_EQ(DeviceCli(env, {"load", kExample}).code, 0);  // SIM0001 holds the list already
  env["HIDSIM_DEVICES"] = "3";
  env["HIDSIM_3_MODE"] = "absent";  // plugged in while the station watches
  DevicesFromWords devices(env);
  sim::SimBackend backend(devices.pointers);
  std::thread plug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    devices.buses[2]->Plug();
  });
  const CliRun run =
      Cli({"watch", "--count", "2", "--timeout", "30", "--json", kExample}, &backend);
  plug.join();
  EXPECT_EQ(run.code, 0) << run.out;
  std::vector<std::string> ended;
  std::string last;
  for (const auto& line : JsonLines(run.out)) {
    EXPECT_TRUE(StampedWithOffset(line["time"])) << line.dump();
    if (line["event"] == "job-ended") {
      ended.push_back(line["name"].get<std::string>() +
                      (line["skipped"] ? " skipped" : " written"));
    }
    last = line["event"];
    if (line["event"] == "disarmed") {
      EXPECT_EQ(line["reason"], "count");
      EXPECT_EQ(line["written"], 2);
      EXPECT_EQ(line["skipped"], 1);
    }
  }
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, (std::vector<std::string>{"1-1 skipped", "1-2 written", "1-3 written"}));
  EXPECT_EQ(last, "disarmed");
  EXPECT_TRUE(HoldsExample(dir.File("f2")));
  EXPECT_TRUE(HoldsExample(dir.File("f3")));
}

// The list file replaced while watch is armed: said once, before the next job, and that job
// still gets the list as it was read; every record names those bytes.
TEST(CliStation, WatchTellsAChangedListOnceAndLoadsWhatItRead) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", ReadFile(kExample));
  auto env = ThreeDevices(dir);
  env["HIDSIM_DEVICES"] = "2";
  env["HIDSIM_2_MODE"] = "absent";  // plugged in after the list changed
  DevicesFromWords devices(env);
  sim::SimBackend backend(devices.pointers);
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string other = ReadFile(kExample);
    other.replace(other.find("Ballpoint pen, blue"), 19, "Ballpoint pen, gray");
    dir.Write("list.next", other);
    std::filesystem::rename(dir.File("list.next"), list);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    devices.buses[1]->Plug();
  });
  const std::string record = dir.File("runs.jsonl");
  const CliRun run = Cli(
      {"watch", "--count", "2", "--timeout", "30", "--json", "--record", record, list}, &backend);
  change.join();
  EXPECT_EQ(run.code, 0) << run.out;
  std::vector<std::string> events;
  std::string armed_sha;
  for (const auto& line : JsonLines(run.out)) {
    events.push_back(line["event"]);
    if (line["event"] == "list-changed") armed_sha = line["sha256"];
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), "list-changed"), 1);
  const auto changed = std::find(events.begin(), events.end(), "list-changed");
  EXPECT_GE(std::count(changed, events.end(), "job-started"), 1) << run.out;
  const std::string held =
      Cli({"inspect", "--flash", dir.File("f2"), "--lookup", "4010433218190"}).out;
  EXPECT_NE(held.find("Ballpoint pen, blue"), std::string::npos) << held;
  const std::string example = ReadFile(kExample);
  EXPECT_EQ(armed_sha,
            Sha256Hex({reinterpret_cast<const std::uint8_t*>(example.data()), example.size()}));
  std::istringstream lines(ReadFile(record));
  int recorded = 0;
  for (std::string line; std::getline(lines, line); ++recorded) {
    EXPECT_EQ(nlohmann::json::parse(line)["list_sha256"], armed_sha);
  }
  EXPECT_EQ(recorded, 2);
}

// Devices as Windows lists them: a path made from vendor, product and serial, which changes
// when the device restarts into its loader, and no port. One alone is followed by its serial;
// two of one serial restart one at a time and each gets the list.
TEST(CliStation, WindowsPathsWithoutPorts) {
  TempDir dir;
  auto env = ThreeDevices(dir);
  env["HIDSIM_DEVICES"] = "1";
  env["HIDSIM_FAULT"] = "windows";
  const auto listed = nlohmann::json::parse(DeviceCli(env, {"devices", "--json"}).out);
  const std::string path = listed["devices"][0]["path"];
  EXPECT_TRUE(path.starts_with("\\\\?\\hid#vid_0581&pid_020c#SIM0001&0#{")) << path;
  EXPECT_EQ(listed["devices"][0]["port"], nullptr);
  const CliRun one = DeviceCli(env, {"load", "--device", "SIM0001", kExample});
  EXPECT_EQ(one.code, 0) << one.out;
  EXPECT_TRUE(HoldsExample(dir.File("f1")));

  env["HIDSIM_DEVICES"] = "2";
  env["HIDSIM_FLASH"] = dir.File("g1");
  env["HIDSIM_2_FAULT"] = "windows,serial=SIM0001";
  const CliRun both = DeviceCli(env, {"load", "--all", kExample});
  EXPECT_EQ(both.code, 0) << both.out;
  EXPECT_TRUE(HoldsExample(dir.File("g1")));
  EXPECT_TRUE(HoldsExample(dir.File("f2")));
}

// Ctrl+C reaches every job of the run: each stops at its next frame boundary in its own words
// and records "interrupted"; the run exits 130.
TEST(CliStation, ASignalStopsEveryJob) {
  TempDir dir;
  const std::string record = dir.File("runs.jsonl");
  const std::string out = dir.File("out.txt");
  const std::string script =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
      " HIDSIM_DEVICES=2 HIDSIM_MODE=loader HIDSIM_2_MODE=loader HIDSIM_FAULT=delay=10" +
      " HIDSIM_2_FAULT=delay=10 " + Quote(QUORVANE_CLI) + " load --all --record " + Quote(record) +
      " " + Quote(kExample) + " >" + Quote(out) +
      " 2>&1 & pid=$!; for i in $(seq 1000); do [ $(grep -c 'Progress: [1-9]' " + Quote(out) +
      ") -ge 2 ] && break; sleep 0.02; done; kill -INT $pid; wait $pid";
  const CliRun run = Shell(script);
  EXPECT_EQ(run.code, 130) << ReadFile(out);
  const std::string told = ReadFile(out);
  for (const char* name : {"SIM0001", "SIM0002"}) {
    EXPECT_NE(
        told.find(std::string(name) + ": Stopped on request after the device's data was erased"),
        std::string::npos)
        << told;
  }
  // Counted as stopped, not as failed.
  EXPECT_NE(told.find("2 devices: 0 done, 0 already held the list, 2 stopped, 0 failed"),
            std::string::npos)
      << told;
  const std::vector<nlohmann::json> lines = JsonLines(ReadFile(record));
  ASSERT_EQ(lines.size(), 2U);
  for (const nlohmann::json& line : lines) EXPECT_EQ(line["outcome"], "interrupted") << line.dump();
}

TEST(CliStation, DevicesWatchTellsEachChangeUntilInterrupted) {
  TempDir dir;
  const std::string control = dir.Write("control", "");
  const std::string out = dir.File("out.txt");
  // Each change once the one before was told (for at most 20 s), then SIGINT, as a person would.
  const auto until = [&](const std::string& text) {
    return "for i in $(seq 1000); do grep -q '" + text + "' " + Quote(out) +
           " && break; sleep 0.02; done; ";
  };
  const CliRun run =
      Shell("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
            " HIDSIM_DEVICES=2 HIDSIM_2_MODE=absent HIDSIM_CONTROL=" + Quote(control) + " " +
            Quote(QUORVANE_CLI) + " devices --watch --json >" + Quote(out) + " 2>&1 & p=$!; " +
            until("device-present") + "echo 'plug 2' >> " + Quote(control) + "; " +
            until("device-added") + "echo 'unplug 1' >> " + Quote(control) + "; " +
            until("device-removed") + "echo 'plug 1' >> " + Quote(control) + "; " +
            until("SIM0001.*device-added") + "kill -INT $p; wait $p");
  EXPECT_EQ(run.code, 130) << ReadFile(out);
  std::vector<std::string> events;
  for (const auto& line : JsonLines(ReadFile(out))) {
    events.push_back(line["event"].get<std::string>() + " " +
                     line["device"]["serial"].get<std::string>());
    EXPECT_TRUE(StampedWithOffset(line["time"])) << line.dump();
  }
  // Plugged in again at its path, with no port told: a new arrival all the same.
  EXPECT_EQ(events, (std::vector<std::string>{"device-present SIM0001", "device-added SIM0002",
                                              "device-removed SIM0001", "device-added SIM0001"}));
}

// Two programs on one device: the one that came second sends nothing and says why, and the
// first loads it undisturbed. A watching station waits for the device and loads it once free.
TEST(CliStation, OneWriterPerDeviceAcrossPrograms) {
  TempDir dir;
  const std::string flash = dir.File("flash");
  const std::map<std::string, std::string> slow = {{"HIDSIM_FLASH", flash},
                                                   {"HIDSIM_FAULT", "delay=15"}};
  CliRun first;
  std::thread working([&] { first = SimulatedCli(slow, {"load", kExample}); });
  // The first holds the device once its id is in the device's lock.
  const std::string lock = dir.File(".flash.locks/quorvane-path-%2Fdev%2Fhidraw-sim0");
  const bool held = PollUntil([&] { return !ReadFile(lock).empty(); }, std::chrono::seconds(30));
  std::map<std::string, std::string> second_env = slow;
  second_env["HIDSIM_TRACE"] = dir.File("second.trace");
  CliRun watching;
  std::thread waiting([&] {
    if (held) {
      watching =
          SimulatedCli(slow, {"watch", "--count", "1", "--timeout", "60", "--json", kExample});
    }
  });
  const CliRun second = held ? SimulatedCli(second_env, {"load", "--json", kExample}) : CliRun{};
  working.join();
  waiting.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(second.code, 1) << second.out;
  const auto document = nlohmann::json::parse(second.out);
  EXPECT_EQ(document["result"], "busy");
  EXPECT_NE(document["plain"].get<std::string>().find("another program is working on this device"),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.out.find("being worked by another program (process "), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("second.trace")).find("> "), std::string::npos);  // nothing sent
  // The watch saw it worked on elsewhere, waited, and then took it (it holds the list then).
  EXPECT_EQ(watching.code, 0) << watching.out;
  EXPECT_NE(watching.out.find("busy-elsewhere"), std::string::npos) << watching.out;
  EXPECT_TRUE(HoldsExample(flash));
}

// The lock files the programs holding the simulated devices wrote their ids into.
int LocksTaken(const std::string& folder) {
  std::error_code error;
  int taken = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!ReadFile(entry.path().string()).empty()) ++taken;
  }
  return taken;
}

// A device that restarts under a new path (Windows' paths carry the product id; hidraw may
// renumber): a second program that sees only its loader while the first writes it sends
// nothing and is told busy.
TEST(CliStation, ASecondProgramThatSeesOnlyTheLoaderIsBusy) {
  for (const char* words : {"windows", "renumber"}) {
    SCOPED_TRACE(words);
    TempDir dir;
    const std::string flash = dir.File("flash");
    const std::map<std::string, std::string> slow = {
        {"HIDSIM_FLASH", flash}, {"HIDSIM_FAULT", std::string(words) + ",delay=15"}};
    CliRun first;
    std::thread working([&] { first = SimulatedCli(slow, {"load", kExample}); });
    // The first holds the device and the loader it restarted into.
    const bool held = PollUntil([&] { return LocksTaken(dir.File(".flash.locks")) >= 2; },
                                std::chrono::seconds(30));
    std::map<std::string, std::string> second_env = slow;
    second_env["HIDSIM_MODE"] = "loader";
    second_env["HIDSIM_TRACE"] = dir.File("second.trace");
    const CliRun second = held ? SimulatedCli(second_env, {"load", "--json", kExample}) : CliRun{};
    working.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(first.code, 0) << first.out;
    EXPECT_EQ(second.code, 1) << second.out;
    EXPECT_EQ(nlohmann::json::parse(second.out)["result"], "busy") << second.out;
    EXPECT_EQ(ReadFile(dir.File("second.trace")).find("> "), std::string::npos);  // nothing sent
    EXPECT_TRUE(HoldsExample(flash));
  }
}

// A lock that cannot be taken, though no program holds it (here a FIFO where its file goes):
// the job sends nothing, and neither what it tells at the end nor what a watch tells of the
// device says that another program works on it; both name the reason, for waiting on it
// would not help.
TEST(CliStation, ALockThatCannotBeTakenIsToldAsSuchNotAsAnotherProgram) {
  TempDir dir;
  const std::string flash = dir.File("flash");
  std::filesystem::create_directory(dir.File(".flash.locks"));
  ASSERT_EQ(mkfifo(dir.File(".flash.locks/quorvane-path-%2Fdev%2Fhidraw-sim0").c_str(), 0644), 0);
  const std::map<std::string, std::string> env = {{"HIDSIM_FLASH", flash},
                                                  {"HIDSIM_TRACE", dir.File("trace")}};
  const CliRun load = SimulatedCli(env, {"load", "--json", kExample});
  EXPECT_EQ(load.code, 1) << load.out;
  const auto document = nlohmann::json::parse(load.out);
  EXPECT_EQ(document["result"], "busy");
  EXPECT_EQ(document["plain"].get<std::string>().find("another program"), std::string::npos)
      << load.out;
  const CliRun watch = SimulatedCli(env, {"watch", "--count", "1", "--timeout", "2", kExample});
  EXPECT_EQ(watch.out.find("worked by another program"), std::string::npos) << watch.out;
  EXPECT_NE(watch.out.find("is not a regular file"), std::string::npos) << watch.out;
  EXPECT_EQ(ReadFile(dir.File("trace")).find("> "), std::string::npos);  // nothing sent
}

// Every command that works on a device ends busy, and tells it, where the device's lock cannot
// be taken; `read` too, which then has read nothing and writes no dump.
TEST(CliStation, EveryDeviceCommandEndsBusyWhereItsLockIsTaken) {
  for (const bool json : {false, true}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"load", kExample},
                                                 {"verify", kExample},
                                                 {"erase", "--yes"},
                                                 {"read", "-o", "dump.bin"}}) {
      SCOPED_TRACE(args.front() + (json ? " --json" : ""));
      TempDir dir;
      std::filesystem::create_directory(dir.File(".flash.locks"));
      ASSERT_EQ(mkfifo(dir.File(".flash.locks/quorvane-path-%2Fdev%2Fhidraw-sim0").c_str(), 0644),
                0);
      std::vector<std::string> words = args;
      if (words.front() == "read") words.back() = dir.File("dump.bin");
      if (json) words.insert(words.begin() + 1, "--json");
      const CliRun run = SimulatedCli(
          {{"HIDSIM_FLASH", dir.File("flash")}, {"HIDSIM_TRACE", dir.File("trace")}}, words);
      EXPECT_EQ(run.code, 1) << run.out;
      if (json) {
        const auto document = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_TRUE(document.is_object() && document.value("result", "") == "busy") << run.out;
      }
      EXPECT_NE(run.out.find("nothing was sent."), std::string::npos) << run.out;
      EXPECT_EQ(ReadFile(dir.File("trace")).find("> "), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(dir.File("dump.bin")));
    }
  }
}

}  // namespace
}  // namespace quorvane::testing

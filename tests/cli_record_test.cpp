// quorvane-cli's --record and --json where things go wrong: a record target that is no file,
// a disk that fills up, a device that is not there; and one JSON document on every path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "base/sha256.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::DeviceCli;
using testing::Quote;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;

const std::string kExample = QUORVANE_EXAMPLES "/barcodes.txt";
const std::string kBlank(2u << 20, '\xFF');

std::vector<nlohmann::json> Lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Where --record points decides before any device work whether the job may run at all; a
// target that cannot take lines leaves the device as it was.
TEST(CliRecord, TheTargetIsCheckedBeforeTheDevice) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", ReadFile(kExample));
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    const char* name;
    std::string record;
    std::string says;
  };
  const Row rows[] = {
      {"a folder", dir.File(""), "is a folder, not a file"},
      {"a FIFO without a reader", fifo, "is a FIFO, not a file"},
      {"a device", "/dev/full", "is a device, not a file"},
      {"in a missing folder", dir.File("no/such/runs.jsonl"), "does not exist"},
      {"the list itself", list, "is a file this run reads or writes"},
      // Every job is kept there already: each line would go twice.
      {"the station's own record", dir.File("state/records.jsonl"),
       "is a file this run reads or writes"},
      // Lines there leave the station no counter to number its next job by.
      {"the station's sequence", dir.File("state/sequence"), "is a file this run reads or writes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string flash = dir.File("flash.bin");
    std::filesystem::remove(flash);
    const CliRun run =
        DeviceCli({{"HIDSIM_MODE", "application"}, {"HIDSIM_FLASH", flash}},
                  {"load", "--state-dir", dir.File("state"), "--record", row.record, list});
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_NE(run.out.find("quorvane-cli: cannot keep the record: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(row.says), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Start loading!"), std::string::npos);
    EXPECT_EQ(ReadFile(flash), kBlank);
  }
  EXPECT_EQ(ReadFile(list), ReadFile(kExample));
}

// Every run that names a record leaves one line: what was done to which device with which
// list, refusals included.
TEST(CliRecord, EveryRunLeavesOneLine) {
  TempDir dir;
  const std::string record = dir.File("runs.jsonl");
  const std::string flash = dir.File("flash.bin");
  ASSERT_EQ(DeviceCli({{"HIDSIM_MODE", "application"}, {"HIDSIM_FLASH", flash}},
                      {"load", "--record", record, kExample})
                .code,
            0);
  EXPECT_EQ(DeviceCli({{"HIDSIM_MODE", "absent"}}, {"erase", "--yes", "--record", record}).code, 3);
  EXPECT_EQ(DeviceCli({{"HIDSIM_MODE", "loader"}},
                      {"verify", "--device", "NOSUCH", "--record", record, kExample})
                .code,
            3);
  const auto lines = Lines(ReadFile(record));
  ASSERT_EQ(lines.size(), 3u);
  const std::string bytes = ReadFile(kExample);
  EXPECT_EQ(lines[0]["outcome"], "loaded");
  EXPECT_EQ(lines[0]["result"], "ok");
  EXPECT_EQ(lines[0]["version"], QUORVANE_VERSION_TEXT);
  EXPECT_EQ(lines[0]["list"], std::filesystem::absolute(kExample).string());
  EXPECT_EQ(lines[0]["list_sha256"],
            Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  EXPECT_EQ(lines[0]["device"]["serial"], "SIM0001");
  const std::string time = lines[0]["time"];
  EXPECT_EQ(time.size(), 29u) << time;  // 2026-12-16T06:25:27.123+00:00
  EXPECT_TRUE(time[23] == '+' || time[23] == '-') << time;
  EXPECT_EQ(lines[1]["outcome"], "no-device");
  EXPECT_EQ(lines[1]["log"].back()["text"], "Undetected device");
  EXPECT_EQ(lines[2]["outcome"], "no-device");
  EXPECT_EQ(lines[2]["device"], nullptr);
  EXPECT_NE(lines[2]["message"].get<std::string>().find("'NOSUCH'"), std::string::npos);
}

// The station keeps every line in its own record, numbered across its runs and across runs at
// the same time, with its name, the campaign and the device's key; --record gets the same lines.
TEST(CliRecord, TheStationNumbersEveryLineOfEveryRun) {
  TempDir dir;
  const std::string state = dir.File("state");
  const std::string record = dir.File("runs.jsonl");
  const CliRun first = DeviceCli({{"HIDSIM_DEVICES", "2"}},
                                 {"load", "--all", "--state-dir", state, "--station-name",
                                  "shop-07", "--job", "spring", "--record", record, kExample});
  ASSERT_EQ(first.code, 0) << first.out;
  // Two runs at once, by the program itself, on devices of their own.
  const std::string run =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
      " HIDSIM_DEVICES=3 QUORVANE_STATION=shop-07 " + Quote(QUORVANE_CLI) +
      " load --all --skip-same --state-dir " + Quote(state) + " " + Quote(kExample) + " >/dev/null";
  ASSERT_EQ(Shell(run + " & " + run + " & wait").code, 0);

  const auto lines = Lines(ReadFile(state + "/records.jsonl"));
  ASSERT_EQ(lines.size(), 8u);
  std::set<std::uint64_t> numbers;
  for (const auto& line : lines) {
    EXPECT_EQ(line["station"], "shop-07");
    numbers.insert(line["sequence"].get<std::uint64_t>());
  }
  EXPECT_EQ(numbers, (std::set<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(lines[0]["job"], "spring");
  EXPECT_EQ(lines[7]["job"], nullptr);
  // Each job's line is kept the moment it ends: the two of a run in the order they ended.
  EXPECT_EQ((std::set<std::string>{lines[0]["device_key"], lines[1]["device_key"]}),
            (std::set<std::string>{"1-1", "1-2"}));  // their USB ports
  EXPECT_EQ(lines[0]["skipped"], false);
  const auto copied = Lines(ReadFile(record));
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0], lines[0]);
  EXPECT_EQ(copied[1], lines[1]);
  EXPECT_EQ(ReadFile(state + "/sequence"), "8\n");
}

// The list file replaced while the devices are written: every record names the bytes the
// device got (told by what its flash holds), read once when the run began, not what the file
// holds when each job ends.
TEST(CliRecord, TheListReplacedMidRunIsNotWhatTheRecordNames) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", ReadFile(kExample));
  const std::string record = dir.File("runs.jsonl");
  const std::string blue = ReadFile(kExample);
  std::string gray = blue;
  gray.replace(gray.find("Ballpoint pen, blue"), 19, "Ballpoint pen, gray");
  std::thread replace([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    dir.Write("list.next", gray);
    std::filesystem::rename(dir.File("list.next"), list);
  });
  const testing::CliRun run = DeviceCli({{"HIDSIM_DEVICES", "2"},
                                         {"HIDSIM_MODE", "loader"},
                                         {"HIDSIM_FAULT", "delay=3"},
                                         {"HIDSIM_2_FAULT", "delay=3"},
                                         {"HIDSIM_FLASH", dir.File("f1")},
                                         {"HIDSIM_2_FLASH", dir.File("f2")}},
                                        {"load", "--all", "--record", record, list});
  replace.join();
  EXPECT_EQ(run.code, 0) << run.out;
  const auto sha = [](const std::string& bytes) {
    return Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  const auto lines = Lines(ReadFile(record));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    const std::string flash = dir.File(line["device"]["serial"] == "SIM0001" ? "f1" : "f2");
    const std::string held = Cli({"inspect", "--flash", flash, "--lookup", "4010433218190"}).out;
    const bool got_blue = held.find("Ballpoint pen, blue") != std::string::npos;
    EXPECT_EQ(line["list_sha256"], sha(got_blue ? blue : gray));
  }
}

// A disk that fills up or turns read-only under the record: the device is loaded, no fragment
// of the line stays, the real cause is told, and the exit status says "done, not recorded".
// Each runs in a mount namespace of its own over a small tmpfs, where the system allows one.
TEST(CliRecord, AFullOrReadOnlyDiskLeavesNoFragment) {
  if (Shell("unshare -m true").code != 0) {
    GTEST_SKIP() << "unshare -m is not allowed here: the full and read-only disk rows need a "
                    "mount namespace of their own";
  }
  TempDir dir;
  const std::string mount = dir.File("disk");
  std::filesystem::create_directories(mount);
  const std::string flash = dir.File("flash.bin");
  const std::string env =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
      " HIDSIM_MODE=loader HIDSIM_FLASH=" + Quote(flash) + " " + Quote(QUORVANE_CLI);
  struct Row {
    const char* name;
    std::string prepare;  // after the tmpfs is mounted and the record holds 4000 bytes
    int code;
    std::string says;
    bool loaded;
  };
  const Row rows[] = {
      {"full", "head -c 1000 /dev/zero > \"$D/filler\" 2>/dev/null;", 4, "No space left on device",
       true},
      {"read-only", "mount -o remount,ro \"$D\";", 2, "Read-only file system", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(flash);
    const std::string script = "D=" + Quote(mount) +
                               "; mount -t tmpfs -o size=4k tmpfs \"$D\" && head -c 4000 "
                               "/dev/zero > \"$D/runs\" && " +
                               row.prepare + " " + env + " load --record \"$D/runs\" " +
                               Quote(kExample) +
                               " >/dev/null; code=$?; echo size=$(wc -c < \"$D/runs\"); exit $code";
    const CliRun run = Shell("unshare -m sh -c " + Quote(script));
    EXPECT_EQ(run.code, row.code) << run.out;
    EXPECT_NE(run.out.find(row.says), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("size=4000"), std::string::npos) << run.out;
    // Refused before any device is opened, the simulated flash may not even exist.
    const std::string held = ReadFile(flash);
    EXPECT_EQ(!held.empty() && held != kBlank, row.loaded);
  }
}

// With --json, every path prints exactly one document, whose result word and exit status tell
// a script what happened; a device never reached is not "different".
TEST(CliJson, EveryPathPrintsOneDocument) {
  TempDir dir;
  const std::string flash = dir.File("flash.bin");
  const std::string bad = dir.Write("bad.txt", "Barcode\tName\n12\tShort\n");
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;  // empty: no device work
    std::vector<std::string> args;
    int code;
    const char* result;
  };
  const std::map<std::string, std::string> loader = {{"HIDSIM_MODE", "loader"},
                                                     {"HIDSIM_FLASH", flash}};
  const std::map<std::string, std::string> absent = {{"HIDSIM_MODE", "absent"}};
  const std::map<std::string, std::string> two = {{"HIDSIM_MODE", "loader"},
                                                  {"HIDSIM_SECOND", "loader"}};
  const Row rows[] = {
      {"check accepted", {}, {"check", "--json", kExample}, 0, "ok"},
      {"check rejected", {}, {"check", "--json", bad}, 1, "rejected"},
      {"check of a missing list", {}, {"check", "--json", dir.File("none.txt")}, 2, "io-error"},
      {"load of a missing list", {}, {"load", "--json", dir.File("none.txt")}, 2, "io-error"},
      {"check of a folder", {}, {"check", "--json", dir.File("")}, 2, "io-error"},
      {"usage: two lists", {}, {"check", "--json", kExample, kExample}, 2, "usage"},
      {"usage: unknown option", {}, {"verify", "--json", "--frob", kExample}, 2, "usage"},
      {"usage: erase unconfirmed", {}, {"erase", "--json"}, 2, "usage"},
      {"load: none present", absent, {"load", "--json", kExample}, 3, "no-device"},
      {"load: all with none present",
       absent,
       {"load", "--all", "--json", kExample},
       3,
       "no-device"},
      {"inspect of a missing file", {}, {"inspect", "--json", dir.File("none.img")}, 2, "io-error"},
      {"inspect of a damaged image", {}, {"inspect", "--json", kExample}, 1, "damaged"},
      {"devices: none", absent, {"devices", "--json"}, 3, "no-device"},
      {"verify: a blank device", loader, {"verify", "--json", kExample}, 1, "different"},
      {"verify: no device", absent, {"verify", "--json", kExample}, 3, "no-device"},
      {"verify: two, none named", two, {"verify", "--json", kExample}, 3, "ambiguous-device"},
      {"verify: named one absent",
       loader,
       {"verify", "--json", "--device", "X", kExample},
       3,
       "no-device"},
      {"verify: rejected list", loader, {"verify", "--json", bad}, 1, "rejected"},
      {"verify: record refused",
       loader,
       {"verify", "--json", "--record", dir.File(""), kExample},
       2,
       "io-error"},
      {"read: no device", absent, {"read", "--json", "-o", dir.File("dump.bin")}, 3, "no-device"},
      {"read: output folder missing",
       loader,
       {"read", "--json", "-o", dir.File("no/such/dump.bin")},
       2,
       "io-error"},
      {"read: a blank region",
       loader,
       {"read", "--json", "-o", dir.File("dump.bin")},
       1,
       "damaged"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CliRun run = row.env.empty() ? Cli(row.args) : DeviceCli(row.env, row.args);
    EXPECT_EQ(run.code, row.code);
    // The complaints go to the error stream, which these runs share with the output: the
    // document is the text from a line "{" to a line "}", of which there is one.
    const std::size_t at = run.out.find("{\n");
    const std::size_t end = run.out.find("\n}\n");
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\n}\n", end + 1), std::string::npos) << "more than one document";
    const auto document = nlohmann::json::parse(run.out.substr(at, end + 3 - at), nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    EXPECT_EQ(document["result"], row.result) << run.out;
    EXPECT_TRUE(document["log"].is_array());
    // A device job that did not end ok tells why in plain words, for whoever reads it later.
    const std::string command = row.args.front();
    const std::string result = row.result;
    if ((command == "load" || command == "verify" || command == "read") && result != "ok" &&
        result != "usage" && result != "io-error") {
      EXPECT_TRUE(document["plain"].is_string() && !document["plain"].get<std::string>().empty())
          << run.out;
    }
  }
}

// A signal in the middle of a load: the job stops at the next frame boundary, tells what the
// device holds, records "interrupted", and exits 128 + the signal.
TEST(CliInterrupt, ASignalStopsTheLoadAtAFrameBoundary) {
  TempDir dir;
  const struct {
    const char* signal;
    int code;
  } rows[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.signal);
    const std::string flash = dir.File("flash.bin");
    const std::string record = dir.File("runs.jsonl");
    const std::string out = dir.File("out.txt");
    std::filesystem::remove(flash);
    std::filesystem::remove(record);
    // The last row's output would let the signal go before this run has begun.
    std::filesystem::remove(out);
    // Each answer comes 10 ms late, so the load takes seconds; the signal goes once the
    // percentage has moved, in the middle of writing.
    const std::string script =
        "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
        " HIDSIM_MODE=loader HIDSIM_FAULT=delay=10 HIDSIM_FLASH=" + Quote(flash) + " " +
        Quote(QUORVANE_CLI) + " load --record " + Quote(record) + " " + Quote(kExample) + " >" +
        Quote(out) + " 2>&1 & pid=$!; for i in $(seq 1000); do grep -q 'Progress: [1-9]' " +
        Quote(out) + " && break; sleep 0.02; done; kill -" + row.signal + " $pid; wait $pid";
    const CliRun run = Shell(script);
    EXPECT_EQ(run.code, row.code) << ReadFile(out);
    const std::string told = ReadFile(out);
    EXPECT_NE(told.find("] Stopped on request after the device's data was erased: it holds no "
                        "complete list now. Run the load again.\n"),
              std::string::npos)
        << told;
    EXPECT_TRUE(
        told.ends_with("Lamp: red (failed)\n  Stopped as asked while the device was being "
                       "written: it holds no complete list. Load it again before it is "
                       "used.\n"))
        << told;
    const auto lines = Lines(ReadFile(record));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["outcome"], "interrupted");
    EXPECT_NE(ReadFile(flash), kBlank);  // erased and partly written
  }
}

// read's dump: its folder checked before the device is touched; a dump replaced keeps the old
// file's permissions; what a killed run left beside it is cleared away.
TEST(CliRead, TheDumpIsCheckedFirstAndReplacedInPlace) {
  TempDir dir;
  const std::string trace = dir.File("trace.txt");
  const CliRun missing =
      testing::SimulatedCli({{"HIDSIM_MODE", "application"}, {"HIDSIM_TRACE", trace}},
                            {"read", "-o", dir.File("no/such/dump.bin")});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("does not exist"), std::string::npos) << missing.out;
  EXPECT_EQ(ReadFile(trace).find("> "), std::string::npos);  // not one report: no restart

  const std::string dump = dir.Write("dump.bin", "old");
  ASSERT_EQ(chmod(dump.c_str(), 0640), 0);
  const std::string stale = dir.Write("dump.bin.quorvane-partial", "left by a killed run");
  const CliRun read = DeviceCli({{"HIDSIM_MODE", "loader"}}, {"read", "-o", dump});
  EXPECT_EQ(read.code, 1) << read.out;  // a blank device: written, and told as blank
  EXPECT_EQ(std::filesystem::file_size(dump), 2u << 20);
  struct stat info {};
  ASSERT_EQ(stat(dump.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// Names from the HID layer and the file system are shown and stored as they are, never taken
// for the list's code page: a serial shown by devices is one --device takes.
TEST(CliNames, ShownAndStoredAsTheyAre) {
  TempDir dir;
  const std::string serial = "Caf\xC3\xA9";  // "Café" in UTF-8
  const std::string list = dir.Write("liste-caf\xC3\xA9.txt", ReadFile(kExample));
  const std::string record = dir.File("runs.jsonl");
  const std::map<std::string, std::string> env = {
      {"HIDSIM_MODE", "loader"}, {"HIDSIM_FAULT", "serial=" + serial}, {"HIDSIM_SECOND", "loader"}};
  const CliRun listed = testing::SimulatedCli(env, {"devices"});
  EXPECT_NE(listed.out.find("serial " + serial + ", "), std::string::npos) << listed.out;
  const CliRun json = testing::SimulatedCli(env, {"devices", "--json"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["devices"][0]["serial"], serial);
  const CliRun verify =
      testing::SimulatedCli(env, {"verify", "--device", serial, "--record", record, list});
  EXPECT_EQ(verify.code, 1) << verify.out;  // reached and read: a blank device differs
  EXPECT_NE(verify.out.find("working on /dev/hidraw-sim0 (serial " + serial), std::string::npos)
      << verify.out;
  const auto line = Lines(ReadFile(record)).at(0);
  EXPECT_EQ(line["list"], list);
  EXPECT_EQ(line["device"]["serial"], serial);
}

}  // namespace
}  // namespace quorvane

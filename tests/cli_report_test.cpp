// quorvane-cli report over record sets made by hand: what a rollout's gate reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "records/record_time.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace quorvane::testing {
namespace {

constexpr const char* kNew = "aaaa";
constexpr const char* kOld = "bbbb";

// One record line as a station writes it.
std::string Line(const std::string& station, int sequence, const std::string& command,
                 const std::string& device, const std::string& result, const std::string& list,
                 const std::string& time, bool skipped = false) {
  nlohmann::json line = {
      {"station", station},
      {"sequence", sequence},
      {"command", command},
      {"device_key", device.empty() ? nlohmann::json(nullptr) : nlohmann::json(device)},
      {"result", result},
      {"list_sha256", list},
      {"time", time},
      {"skipped", skipped}};
  return line.dump() + "\n";
}

// Three shops' folders, as an engine gathers them: shop-1 loaded both devices (one held the
// list already, one was retried after a failure), shop-2 failed one of two and lost line 3,
// shop-3 has line 2 twice and loaded only an older list.
std::string Fleet(TempDir& dir) {
  std::filesystem::create_directories(dir.File("records/shop-1"));
  std::filesystem::create_directories(dir.File("records/shop-2"));
  std::filesystem::create_directories(dir.File("records/shop-3"));
  dir.Write(
      "records/shop-1/records.jsonl",
      Line("shop-1", 1, "load", "1-1", "failed", kNew, "2026-12-17T09:00:00.000+01:00") +
          Line("shop-1", 2, "load", "1-2", "ok", kNew, "2026-12-17T09:00:01.000+01:00", true) +
          Line("shop-1", 3, "load", "1-1", "ok", kNew, "2026-12-17T09:05:00.000+01:00"));
  dir.Write("records/shop-1/sequence", "3\n");
  dir.Write("records/shop-2/records.jsonl",
            Line("shop-2", 1, "load", "1-1", "ok", kNew, "2026-12-17T08:10:00.000+00:00") +
                Line("shop-2", 1, "load", "1-1", "ok", kNew, "2026-12-17T08:10:00.000+00:00") +
                Line("shop-2", 2, "load", "1-2", "failed", kNew, "2026-12-17T08:10:01.000+00:00") +
                Line("shop-2", 4, "erase", "1-2", "ok", "", "2026-12-17T08:12:00.000+00:00"));
  dir.Write(
      "records/shop-3/records.jsonl",
      Line("shop-3", 1, "load", "SIM0001", "ok", kOld, "2026-12-10T08:00:00.000+00:00") +
          Line("shop-3", 2, "verify", "SIM0001", "ok", kOld, "2026-12-11T08:00:00.000+00:00") +
          Line("shop-3", 2, "verify", "SIM0001", "ok", kOld, "2026-12-11T08:00:00.000+00:00"));
  return dir.File("records");
}

TEST(CliReport, CountsTheLatestLinePerDeviceForTheNewestList) {
  TempDir dir;
  const CliRun run = Cli({"report", "--json", Fleet(dir)});
  ASSERT_EQ(run.code, 0) << run.out;
  const auto report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["list_sha256"], kNew);
  EXPECT_EQ(report["devices"], 4);
  EXPECT_EQ(report["done"], 3);  // shop-1's first failure was mended by its later load
  EXPECT_EQ(report["skipped"], 1);
  EXPECT_EQ(report["failed"], 1);
  EXPECT_EQ(report["result"], "incomplete");
  const auto& stations = report["stations"];
  ASSERT_EQ(stations.size(), 2u);  // shop-3 loaded another list only, and was not expected
  EXPECT_EQ(stations[0]["station"], "shop-1");
  EXPECT_EQ(stations[0]["gaps"], nlohmann::json::array());
  EXPECT_EQ(stations[1]["station"], "shop-2");
  EXPECT_EQ(stations[1]["gaps"], nlohmann::json::parse("[[3, 3]]"));
  EXPECT_EQ(stations[1]["duplicates"], nlohmann::json::parse("[1]"));
  EXPECT_EQ(stations[1]["failed_devices"],
            nlohmann::json::parse(R"([{"device_key": "1-2", "why": "failed"}])"));

  // The older list, named: shop-3 alone, its line gathered twice.
  const auto old = nlohmann::json::parse(
      Cli({"report", "--json", "--list-sha256", kOld, dir.File("records")}).out);
  EXPECT_EQ(old["devices"], 1);
  EXPECT_EQ(old["done"], 1);
  EXPECT_EQ(old["stations"][0]["duplicates"], nlohmann::json::parse("[2]"));
}

// Three devices, each with its own serial, loaded one after another at one port: the two that
// failed and were swapped out are devices that do not hold the list.
TEST(CliReport, DevicesSwappedAtOnePortCountEach) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("records/shop-1"));
  std::string record;
  const char* const results[] = {"failed", "failed", "ok"};
  for (int n = 1; n <= 3; ++n) {
    auto line = nlohmann::json::parse(Line("shop-1", n, "load", "1-1", results[n - 1], kNew,
                                           "2026-12-17T09:00:0" + std::to_string(n) + ".000Z"));
    line["device"] = {{"serial", "SN" + std::to_string(n)}};
    record += line.dump() + "\n";
  }
  dir.Write("records/shop-1/records.jsonl", record);

  const CliRun text = Cli({"report", dir.File("records")});
  EXPECT_EQ(text.code, 0) << text.out;
  EXPECT_NE(text.out.find("3 devices: 1 hold the list (33.3 %), 0 of them already did, 2 do not"),
            std::string::npos)
      << text.out;
  const CliRun json = Cli({"report", "--json", dir.File("records")});
  ASSERT_EQ(json.code, 0) << json.out;
  const auto report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["devices"], 3);
  EXPECT_EQ(report["done"], 1);
  EXPECT_EQ(report["failed"], 2);
  EXPECT_EQ(report["result"], "incomplete");
  EXPECT_EQ(report["stations"][0]["failed_devices"].size(), 2u);
  EXPECT_NE(Cli({"report", "--min-done", "100", dir.File("records")}).code, 0);
}

// Record sets edited by hand: a line whose sequence is no whole number from 1 on, or one that
// takes a number another line already has with other words (a counter that went back), would
// stand as the station's newest; both are damage, and the gate fails on them.
TEST(CliReport, ASequenceThatCannotBePlacedIsDamage) {
  const auto with_sequence = [](const std::string& line, const std::string& sequence) {
    auto json = nlohmann::json::parse(line);
    if (sequence.empty()) {
      json.erase("sequence");
    } else {
      json["sequence"] = nlohmann::json::parse(sequence);
    }
    return json.dump() + "\n";
  };
  const std::string failed =
      Line("shop-1", 1, "load", "1-1", "failed", kNew, "2026-12-17T09:00:00.000+01:00");
  const std::string loaded =
      Line("shop-1", 2, "load", "1-1", "ok", kNew, "2026-12-17T09:01:00.000+01:00");
  for (const char* sequence : {"", "null", "\"7\"", "-1", "1.5"}) {
    SCOPED_TRACE(sequence);
    TempDir dir;
    dir.Write("records.jsonl", failed + with_sequence(loaded, sequence));
    const CliRun run = Cli({"report", "--json", "--min-done", dir.File("records.jsonl")});
    EXPECT_EQ(run.code, 1) << run.out;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["result"], "damaged");
    EXPECT_EQ(report["done"], 0);
  }
  // The station numbered 1 to 3, lost its counter and wrote 1 and 2 again.
  TempDir dir;
  dir.Write("records.jsonl",
            failed + loaded +
                Line("shop-1", 3, "verify", "1-1", "ok", kNew, "2026-12-17T09:02:00.000+01:00") +
                Line("shop-1", 1, "load", "1-2", "ok", kNew, "2026-12-17T10:00:00.000+01:00") +
                Line("shop-1", 2, "load", "1-2", "ok", kNew, "2026-12-17T10:01:00.000+01:00"));
  const CliRun run = Cli({"report", "--json", "--min-done", dir.File("records.jsonl")});
  EXPECT_EQ(run.code, 1) << run.out;
  const auto report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["result"], "damaged");
  EXPECT_EQ(report["stations"][0]["duplicates"], nlohmann::json::parse("[1, 2]"));
}

// The gate an engine reads: the share of devices done, and every expected station heard from.
TEST(CliReport, TheThresholdSetsTheExitStatus) {
  TempDir dir;
  const std::string records = Fleet(dir);
  const std::string batch = dir.Write("batch.txt", "shop-1\nshop-4\n");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* result;
  } cases[] = {
      {{"--min-done", "75"}, 0, "incomplete"},
      {{"--min-done", "75.1"}, 1, "below-threshold"},
      {{"--min-done"}, 1, "below-threshold"},  // 100 where no figure is given
      {{"--min-done", "--expect-stations", "shop-1,shop-2"}, 1, "below-threshold"},
      {{"--min-done", "0", "--expect-stations", "shop-1,shop-2"}, 0, "incomplete"},
      {{"--min-done", "0", "--expect-stations", "@" + batch}, 1, "below-threshold"},
      // shop-4 sends nothing: one station of three, tolerated up to a share of its own.
      {{"--min-done", "0", "--expect-stations", "@" + batch, "--max-silent", "34"},
       0,
       "incomplete"},
      {{"--min-done", "0", "--expect-stations", "@" + batch, "--max-silent", "33"},
       1,
       "below-threshold"},
      {{"--min-done", "100", "--list-sha256", kOld}, 0, "ok"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"report", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(records);
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, c.code) << run.out;
    EXPECT_EQ(nlohmann::json::parse(run.out)["result"], c.result);
  }
  const auto silent = nlohmann::json::parse(
      Cli({"report", "--json", "--expect-stations", "@" + batch, records}).out);
  EXPECT_EQ(silent["silent"], nlohmann::json::parse(R"(["shop-4"])"));
}

TEST(CliReport, TextAndCsvTellTheSameAndBadWordsAreRefused) {
  TempDir dir;
  const std::string records = Fleet(dir);
  const CliRun text = Cli({"report", records});
  EXPECT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("4 devices: 3 hold the list (75.0 %), 1 of them already did, 1 do not"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("missing 3; twice 1"), std::string::npos) << text.out;
  const CliRun csv = Cli({"report", "--csv", records});
  EXPECT_NE(csv.out.find("shop-2,incomplete,2,1,0,1,0,0,3,1,\n"), std::string::npos) << csv.out;
  EXPECT_EQ(Cli({"report", "--json", "--csv", records}).code, 2);
  EXPECT_EQ(Cli({"report", "--min-done", "120", records}).code, 2);
  EXPECT_EQ(Cli({"report", "--max-silent", "-1", records}).code, 2);
  EXPECT_EQ(Cli({"report", dir.File("nothing-here")}).code, 2);
  EXPECT_EQ(Cli({"report"}).code, 2);
}

// Records and names are outside input: what reaches a terminal or a spreadsheet is escaped,
// and a FIFO named for the expected stations is refused, not waited on.
TEST(CliReport, OutsideInputIsEscapedAndNeverWaitedOn) {
  TempDir dir;
  const std::string escape = "\x1b]0;owned\x07";
  dir.Write("a.jsonl", Line("=cmd|' /C calc'!A0", 1, "load", "1-1", "ok", escape,
                            "2026-12-17T09:00:00.000+01:00"));
  const CliRun text = Cli({"report", dir.File("a.jsonl")});
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
  const CliRun csv = Cli({"report", "--csv", dir.File("a.jsonl")});
  EXPECT_NE(csv.out.find("\n\"'=cmd|' /C calc'!A0\","), std::string::npos) << csv.out;
  const std::string fifo = dir.File("batch");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const CliRun refused = Cli({"report", "--expect-stations", "@" + fifo, dir.File("a.jsonl")});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.out.find("FIFO"), std::string::npos) << refused.out;
}

// The page for the people who follow a rollout: a row per station, green or red, with why in
// plain words; names from the records are escaped, and the list is named as people know it.
TEST(CliReport, TheWebPageShowsEachStationAndEscapesTheRecords) {
  TempDir dir;
  const std::string records = Fleet(dir);
  nlohmann::json named = nlohmann::json::parse(
      Line("<b>shop-5</b>", 1, "load", "1-1", "ok", kNew, "2026-12-17T09:00:00.000+01:00"));
  named["list"] = "/srv/lists/price-list.txt";
  named["signed_comment"] = "Autumn prices <2026>";
  dir.Write("records/shop-5.jsonl", named.dump() + "\n");
  const std::string page = dir.File("report.html");
  const CliRun run = Cli({"report", "--html", page, records});
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string html = ReadFile(page);
  EXPECT_NE(html.find("List: price-list.txt - &quot;Autumn prices &lt;2026&gt;&quot;"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"done\"><td>shop-1</td><td class=\"state\">Done</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"not-done\"><td>shop-2</td><td class=\"state\">Not done</td>"
                      "<td>1 of 2</td><td class=\"why\">1 of 2 devices do not hold the list (1-2: "
                      "failed)</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("&lt;b&gt;shop-5&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(Cli({"report", "--html", dir.File("no-such-folder/report.html"), records}).code, 0);
}

TEST(CliReport, RecordTimesAreComparedInUtc) {
  EXPECT_EQ(records::UtcMilliseconds("1970-01-01T01:00:00.250+01:00"), 250);
  EXPECT_EQ(records::UtcMilliseconds("2026-12-17T09:00:00.000+01:00"),
            records::UtcMilliseconds("2026-12-17T08:00:00.000+00:00"));
  EXPECT_EQ(records::UtcMilliseconds("2026-12-17T08:00:00.000-05:30").value() -
                records::UtcMilliseconds("2026-12-17T08:00:00.000+00:00").value(),
            (5 * 60 + 30) * 60 * 1000);
  EXPECT_FALSE(records::UtcMilliseconds("yesterday").has_value());
}

// Where --html may write is settled before anything is read: never over a file the report
// reads, a record file among the folders it gathers, a link or anything but a regular file.
TEST(CliReport, TheWebPageNeverGoesOverWhatTheReportReads) {
  TempDir dir;
  const std::string records = Fleet(dir);
  const std::string one = dir.File("records/shop-1/records.jsonl");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.Write("elsewhere.html", "kept"), dir.File("link.html"));
  const std::string kept = ReadFile(one);
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> read;
  } cases[] = {
      {"a record file it reads", one, {one}},
      {"a record file of a folder it gathers", one, {records}},
      {"a new record file in that folder", dir.File("records/page.jsonl"), {records}},
      {"a station's counter in that folder", dir.File("records/shop-1/sequence"), {records}},
      {"a FIFO", fifo, {records}},
      {"a link", dir.File("link.html"), {records}},
      {"a folder", dir.File("records"), {records}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"report", "--html", c.page};
    words.insert(words.end(), c.read.begin(), c.read.end());
    const CliRun run = Cli(words);
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_NE(run.out.find("--html: "), std::string::npos) << run.out;
  }
  EXPECT_EQ(ReadFile(one), kept);
  EXPECT_EQ(ReadFile(dir.File("elsewhere.html")), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.File("records/page.jsonl")));
  // Beside the records, under another name, it is written.
  EXPECT_EQ(Cli({"report", "--html", dir.File("records/report.html"), records}).code, 0);
  EXPECT_FALSE(ReadFile(dir.File("records/report.html")).empty());
}

// However the gathered folder or the page is spelt (a trailing slash, as a shell completes a
// folder, "." or "..", or a link on the way), a record file among them is left as it is.
TEST(CliReport, TheWebPageNeverGoesOverARecordFileHoweverThePathsAreSpelt) {
  TempDir dir;
  const std::string records = Fleet(dir);
  const std::string one = dir.File("records/shop-1/records.jsonl");
  std::filesystem::create_directory_symlink(dir.File("records"), dir.File("via"));
  const std::string kept = ReadFile(one);
  const struct {
    const char* name;
    std::string page;
    std::string read;
  } cases[] = {
      {"a folder with a trailing slash", one, records + "/"},
      {"a folder named by ..", one, dir.File("records/shop-1/..")},
      {"a folder named by .", one, dir.File("records/shop-1/.")},
      {"a page through a link to the folder", dir.File("via/shop-1/records.jsonl"), records},
      {"a folder read through a link", one, dir.File("via") + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("records/shop-1/records.jsonl", kept);
    const CliRun run = Cli({"report", "--html", c.page, c.read});
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_EQ(ReadFile(one), kept);
  }
}

}  // namespace
}  // namespace quorvane::testing

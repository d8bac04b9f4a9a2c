// Signed lists on the command line: a device command refuses a list not signed by a trusted key
// before any device is touched; check and build tell the signature and refuse only when asked.
// A station's inbox: deliveries re-arm a watching station.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/sha256.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

#include <unistd.h>

namespace quorvane::testing {
namespace {

const std::string kSigned = std::string(QUORVANE_FIXTURES) + "/minisign/";
const std::string kExample = std::string(QUORVANE_EXAMPLES) + "/barcodes.txt";
const std::string kKey = kSigned + "head-office.pub";
const std::string kNotSigned = "This list is not signed by a key this station trusts.";

// A copy of the signed list in `dir`, with its signature named `signature` (none: unsigned).
std::string ListIn(TempDir& dir, const char* signature) {
  const std::string list = dir.Write("list.txt", ReadFile(kSigned + "list.txt"));
  if (signature != nullptr) dir.Write("list.txt.minisig", ReadFile(kSigned + signature));
  return list;
}

TEST(CliSigned, ADeviceCommandTakesOnlyAListSignedByATrustedKey) {
  struct Row {
    const char* name;
    const char* signature;
    bool changed;
    const char* why;
  };
  const Row rows[] = {
      {"unsigned", nullptr, false, "There is no signature"},
      {"by another key", "list.txt.other.minisig", false, "which this station does not trust"},
      {"changed after signing", "list.txt.minisig", true, "was changed after key"},
      {"in the legacy form", "list.txt.legacy.minisig", false, "sign the list again without -l"},
  };
  for (const char* command : {"load", "verify"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(command) + ", " + row.name);
      TempDir dir;
      const std::string list = ListIn(dir, row.signature);
      if (row.changed) dir.Write("list.txt", ReadFile(list) + "1234567890123\tX\r\n");
      // The device holds another list, which stays.
      const std::string flash = dir.File("flash");
      ASSERT_EQ(DeviceCli({{"HIDSIM_FLASH", flash}}, {"load", kExample}).code, 0);
      const std::string before = ReadFile(flash);
      const CliRun run =
          DeviceCli({{"HIDSIM_FLASH", flash}}, {command, "--trusted-key", kKey, "--json", list});
      EXPECT_EQ(run.code, 1) << run.out;
      const auto document = nlohmann::json::parse(run.out);
      EXPECT_EQ(document["result"], "rejected");
      EXPECT_EQ(document["lamp"], "red");
      EXPECT_EQ(document["log"][0]["text"], kNotSigned);
      EXPECT_NE(document["plain"].get<std::string>().find(row.why), std::string::npos);
      EXPECT_TRUE(ReadFile(flash) == before);
    }
  }
  // Signed by the trusted key, with --signature elsewhere too: loaded.
  for (const char* signature : {"list.txt.minisig"}) {
    TempDir dir;
    const std::string list = ListIn(dir, nullptr);
    const std::string elsewhere = dir.Write("sig", ReadFile(kSigned + signature));
    const CliRun run = DeviceCli({{"HIDSIM_FLASH", dir.File("flash")}},
                                 {"load", "--trusted-key", kSigned + "other.pub", "--trusted-key",
                                  kKey, "--signature", elsewhere, list});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("Signed by trusted key"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(price list 12)"), std::string::npos);
  }
}

TEST(CliSigned, CheckAndBuildTellTheSignatureAndRefuseOnlyWhenAsked) {
  TempDir dir;
  const std::string list = ListIn(dir, "list.txt.other.minisig");
  // No key trusted: told that the signature beside the list was not checked.
  const CliRun told = Cli({"check", list});
  EXPECT_EQ(told.code, 0) << told.out;
  EXPECT_NE(told.out.find("The signature was not checked"), std::string::npos) << told.out;
  // With --trusted-key, a list by another key is refused before its checks.
  const CliRun refused = Cli({"check", "--trusted-key", kKey, "--json", list});
  EXPECT_EQ(refused.code, 1) << refused.out;
  const auto document = nlohmann::json::parse(refused.out);
  EXPECT_EQ(document["result"], "rejected");
  EXPECT_EQ(document["barcodes"], nullptr);
  EXPECT_EQ(document["log"].size(), 2u);
  const std::string image = dir.File("image.bin");
  const CliRun build = Cli({"build", "--trusted-key", kKey, list, "-o", image});
  EXPECT_EQ(build.code, 1) << build.out;
  EXPECT_NE(build.out.find(kNotSigned), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(image));
  // A key file that is not a key stops the command; nothing is trusted on a guess.
  const CliRun broken = Cli({"check", "--trusted-key", list, list});
  EXPECT_EQ(broken.code, 2);
  EXPECT_NE(broken.out.find("cannot read the trusted keys"), std::string::npos) << broken.out;
  // An unsigned list checked without keys tells nothing new.
  std::filesystem::remove(list + ".minisig");
  EXPECT_EQ(Cli({"check", list}).out.find("signature"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

std::string Sha256Of(const std::string& text) {
  return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A station that takes lists from its inbox: the first delivery arms it and loads the device
// present, a delivery with a wrong hash is refused and the station keeps its list, a manifest of
// a kept hash rolls back; each is recorded.
TEST(CliInbox, DeliveriesReArmTheStation) {
  TempDir dir;
  const std::string inbox = dir.File("inbox");
  std::filesystem::create_directories(inbox);
  std::filesystem::permissions(inbox, std::filesystem::perms::owner_all);
  const std::string state = dir.File("state");
  const std::string first = ReadFile(kExample);
  std::string second = first;
  second.replace(second.find("Ballpoint pen, blue"), 19, "Ballpoint pen, gray");
  const auto deliver = [&](const std::string& name, const std::string& text,
                           const std::string& hash) {
    if (!text.empty()) dir.Write("inbox/" + name + ".txt", text);
    dir.Write("inbox/" + name + ".sha256", hash + "  " + name + ".txt\n");
  };
  deliver("first", first, Sha256Of(first));
  std::map<std::string, std::string> env = {{"HIDSIM_FLASH", dir.File("flash")}};
  DevicesFromWords devices(env);
  sim::SimBackend backend(devices.pointers);
  // Each delivery once the station recorded what the one before did.
  const auto recorded = [&](long lines) {
    return PollUntil(
        [&] {
          const std::string kept = ReadFile(state + "/records.jsonl");
          return std::count(kept.begin(), kept.end(), '\n') >= lines;
        },
        std::chrono::seconds(60));
  };
  std::thread later([&] {
    if (!recorded(2)) return;  // armed, and the device loaded
    deliver("broken", second, std::string(64, '0'));
    if (!recorded(3)) return;
    deliver("second", second, Sha256Of(second));
    if (!recorded(5)) return;
    deliver("back", "", Sha256Of(first));  // a rollback: the manifest alone
  });
  const CliRun run = Cli({"watch", "--inbox", inbox, "--state-dir", state, "--count", "3",
                          "--timeout", "120", "--json", "--job", "prices-12"},
                         &backend);
  later.join();
  EXPECT_EQ(run.code, 0) << run.out;
  std::vector<std::string> told;
  for (const auto& event : JsonLines(run.out)) {
    if (event["event"] == "rearmed") {
      told.push_back(std::string(event["rollback"] ? "rolled back to " : "rearmed with ") +
                     (event["sha256"] == Sha256Of(first) ? "first" : "second"));
    } else if (event["event"] == "delivery-refused") {
      told.push_back("refused " + event["manifest"].get<std::string>());
      EXPECT_NE(event["plain"].get<std::string>().find("incomplete or changed"), std::string::npos);
    } else if (event["event"] == "job-ended") {
      told.push_back(event["result"].get<std::string>() + (event["skipped"] ? " skipped" : ""));
    }
  }
  EXPECT_EQ(told,
            (std::vector<std::string>{"rearmed with first", "ok", "refused broken.sha256",
                                      "rearmed with second", "ok", "rolled back to first", "ok"}))
      << run.out;
  EXPECT_TRUE(Cli({"inspect", "--flash", dir.File("flash"), "--lookup", "4010433218190"})
                  .out.find("Ballpoint pen, blue") != std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(inbox + "/broken.sha256.refused"));
  const std::vector<nlohmann::json> records = JsonLines(ReadFile(state + "/records.jsonl"));
  EXPECT_EQ(records.size(), 7U);
  EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                          [](const nlohmann::json& line) { return line["command"] == "rearm"; }));

  // An inbox anyone may write into is refused where no key is trusted.
  std::filesystem::permissions(inbox, std::filesystem::perms::all);
  const CliRun open =
      Cli({"watch", "--inbox", inbox, "--state-dir", state, "--timeout", "1"}, &backend);
  EXPECT_EQ(open.code, 2);
  EXPECT_NE(open.out.find("writable by its owner alone"), std::string::npos) << open.out;
}

// A delivery the list's own checks refuse is never kept: the station, started again without a
// list, arms with the last list it accepted and goes on taking deliveries.
TEST(CliInbox, ARefusedDeliveryIsNotKeptAndTheStationStartsAgain) {
  TempDir dir;
  const std::string inbox = dir.File("inbox");
  std::filesystem::create_directories(inbox);
  std::filesystem::permissions(inbox, std::filesystem::perms::owner_all);
  const std::string state = dir.File("state");
  sim::SimBackend none({});
  const std::string good = ReadFile(kExample);
  const std::string twice = good + "4010433218190\tAgain\r\n";
  const auto deliver = [&](const std::string& name, const std::string& text) {
    dir.Write("inbox/" + name + ".txt", text);
    dir.Write("inbox/" + name + ".sha256", Sha256Of(text) + "  " + name + ".txt\n");
  };
  const auto watch = [&] {
    return Cli({"watch", "--inbox", inbox, "--state-dir", state, "--timeout", "1", "--json"},
               &none);
  };
  deliver("good", good);
  ASSERT_EQ(watch().code, 0);
  deliver("twice", twice);
  const CliRun refused = watch();
  EXPECT_EQ(refused.code, 0) << refused.out;
  EXPECT_NE(refused.out.find("delivery-refused"), std::string::npos) << refused.out;
  EXPECT_TRUE(std::filesystem::exists(inbox + "/twice.sha256.refused"));
  EXPECT_FALSE(std::filesystem::exists(state + "/lists/" + Sha256Of(twice) + ".txt"));
  const CliRun again = watch();
  EXPECT_EQ(again.code, 0) << again.out;
  bool armed = false;
  for (const auto& event : JsonLines(again.out)) {
    armed = armed || (event["event"] == "armed" &&
                      event["list"].get<std::string>().find(Sha256Of(good)) != std::string::npos);
  }
  EXPECT_TRUE(armed) << again.out;
}

// One station per inbox and per state folder: a second refuses to start and names the first.
TEST(CliInbox, OneStationPerInboxAndStateFolder) {
  TempDir dir;
  for (const char* folder : {"inbox", "inbox2"}) {
    std::filesystem::create_directories(dir.File(folder));
    std::filesystem::permissions(dir.File(folder), std::filesystem::perms::owner_all);
  }
  sim::SimBackend none({});
  std::thread first([&] {
    (void)Cli(
        {"watch", "--inbox", dir.File("inbox"), "--state-dir", dir.File("state"), "--timeout", "4"},
        &none);
  });
  const std::string pid = std::to_string(getpid());
  // Its id is written once it holds both locks.
  ASSERT_TRUE(
      PollUntil([&] { return ReadFile(dir.File("inbox/.quorvane-station.lock")) == pid + "\n"; },
                std::chrono::seconds(30)));
  for (const auto& [inbox, state] : {std::pair{"inbox", "state2"}, std::pair{"inbox2", "state"}}) {
    SCOPED_TRACE(std::string(inbox) + " " + state);
    const CliRun second =
        Cli({"watch", "--inbox", dir.File(inbox), "--state-dir", dir.File(state), "--timeout", "1"},
            &none);
    EXPECT_EQ(second.code, 2) << second.out;
    EXPECT_NE(second.out.find("Another station (process " + pid + ")"), std::string::npos)
        << second.out;
  }
  first.join();
}

}  // namespace
}  // namespace quorvane::testing

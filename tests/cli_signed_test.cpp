// Signed lists on the command line: a device command refuses a list not signed by a trusted key
// before any device is touched; check and build tell the signature and refuse only when asked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "tests/cli_support.h"
#include "tests/test_support.h"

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
  // Signed by the trusted key, in either form and with --signature elsewhere: loaded.
  for (const char* signature : {"list.txt.minisig", "list.txt.legacy.minisig"}) {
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

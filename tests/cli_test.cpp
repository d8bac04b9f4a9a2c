// quorvane-cli run as a process, the way a person or a script runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/cli_support.h"
#include "tests/test_support.h"
#include "workflows/plain_words.h"

namespace quorvane {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::DeviceCli;
using testing::ReadFile;
using testing::SimulatedCli;
using testing::TempDir;

// QUORVANE_EXAMPLES has to be a string literal, because the path is built by literal
// concatenation. Several tests depend on what this list holds: 36 barcodes, among them
// 4010433218190 with the name "Ballpoint pen, blue". Editing the list changes the counts, lengths
// and entry numbers expected further down.
const std::string kExample = QUORVANE_EXAMPLES "/barcodes.txt";
// The sizes expected below follow from these bytes: 14 for the heading, then 19, 8 and 20 for the
// three rows, each with its CR LF, which makes 61. The two-byte barcode 42 is there on purpose:
// the list fails the plain check and passes with --any-length, so one text serves both outcomes.
const std::string kWorkedExample =
    "Barcode\tName\r\n5012345678900\tPen\r\n42\tCup\r\n0123456789012\tBook\r\n";

// Three statuses are told apart here: 0 for an accepted list, 1 for one the checks reject, and 2
// for one that cannot be read. The texts are compared whole, so an extra line or a changed order
// fails as surely as a wrong word.
TEST(CliCheck, PrintsEachMessageOnItsLineAndExitsByOutcome) {
  TempDir dir;
  const CliRun accepted = Cli({"check", kExample});
  EXPECT_EQ(accepted.code, 0) << accepted.out;
  // The example is UTF-8, as a spreadsheet exports it: converted into GBK first.
  EXPECT_EQ(accepted.out,
            "The list is UTF-8 text: converted to GBK before the checks.\nSize is:2002\nThere are "
            "36\n");

  // Without --any-length, 42 is too short; the message brings its own CR LF, and the figures
  // follow it.
  const std::string list = dir.Write("worked.txt", kWorkedExample);
  const CliRun rejected = Cli({"check", list});
  EXPECT_EQ(rejected.code, 1);
  EXPECT_EQ(rejected.out,
            "Size is:61\nThe bar code in line 3 is less than 13 digits, please adjust and "
            "regenerate\r\n  Line 3: the barcode '42' has 2 bytes; exactly 13 are needed "
            "(--any-length takes 1 to 13).\n");
  // The same file passes once the length rule is relaxed, which shows that the two-digit barcode
  // was the sole reason for the rejection.
  EXPECT_EQ(Cli({"check", "--any-length", list}).code, 0);

  // A missing list is a file error, as an unreadable one is.
  const CliRun missing = Cli({"check", dir.File("absent.txt")});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out,
            "No files, please check that the file path is correct or occupied by other "
            "software.\n");
}

TEST(CliUsage, WrongWordsExitWithTwoAndHelpWithZero) {
  // The rows cover no command at all, an unknown command, a missing operand, an unknown option,
  // one operand too many, and an option without its value. None of the files named here has to
  // exist, since the words alone are wrong.
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"frobnicate"},
                                                                {"check"},
                                                                {"check", "--bogus", "x"},
                                                                {"check", "a", "b"},
                                                                {"build", "list.txt"},
                                                                {"build", "list.txt", "-o"},
                                                                {"inspect"},
                                                                {"inspect", "--lookup"}}) {
    // The first row is empty, so args[0] may be read for the failure message only after the check
    // for emptiness.
    EXPECT_EQ(Cli(args).code, 2) << (args.empty() ? "(none)" : args[0]);
  }
  // Help is asked for without the operands these commands otherwise insist on, so --help has to be
  // answered before missing operands are complained about.
  for (const char* command : {"check", "build", "inspect"}) {
    const CliRun help = Cli({command, "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: quorvane-cli"), std::string::npos);
  }
  EXPECT_EQ(Cli({"--help"}).code, 0);
  // A near miss is answered with what was meant.
  EXPECT_EQ(Cli({"check", "--jsn", kExample}).out.substr(0, 58),
            "quorvane-cli: unknown option --jsn (did you mean --json?)\n");
  // The 59 characters end at the closing parenthesis, so whatever follows the suggestion is left
  // open. The option case above takes 58 characters and includes the line break.
  EXPECT_EQ(Cli({"chekc", kExample}).out.substr(0, 59),
            "quorvane-cli: unknown command 'chekc' (did you mean check?)");
  EXPECT_TRUE(Cli({"--version"}).out.starts_with("quorvane-cli 1."));
}

// One list goes through build and then inspect, so the image is checked both as raw bytes and as
// the reader understands it. The build must succeed first, hence ASSERT: every later step needs
// the image file.
TEST(CliBuild, WritesTheImageAndLooksBarcodesUp) {
  TempDir dir;
  const std::string list = dir.Write("worked.txt", kWorkedExample);
  const std::string image = dir.File("worked.img");
  const CliRun build = Cli({"build", "--any-length", list, "-o", image});
  ASSERT_EQ(build.code, 0) << build.out;
  EXPECT_EQ(build.out,
            "Size is:61\nThere are 3\nIn transition...\nConversion Success!\nWrote 1398 bytes to " +
                image + "\n");
  const std::string bytes = ReadFile(image);
  // The size is asserted before the bytes are looked at, so a short or empty image stops the test
  // here.
  ASSERT_EQ(bytes.size(), 1398u);
  // Both header words are little-endian: 6E 05 00 00 is 0x056E, or 1390, which is the file's 1398
  // bytes less these first 8, and 88 C3 82 7C is the 0x7C82C388 that inspect prints below. The
  // explicit length 8 is needed because the literal contains zero bytes, at which a plain
  // conversion to std::string would stop.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x6E\x05\x00\x00\x88\xC3\x82\x7C", 8));

  // --lookup may be repeated, and the status is 0 here because both barcodes are found. The 9
  // bytes reported for 42 are the text "Name:Cup" and its line feed: the column heading, a colon,
  // the value and the line end.
  const CliRun inspect = Cli({"inspect", image, "--lookup", "42", "--lookup", "5012345678900"});
  EXPECT_EQ(inspect.code, 0) << inspect.out;
  EXPECT_NE(inspect.out.find("TotalLength: 1390 (holds)"), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find("HeaderCrc: 0x7C82C388 (holds)"), std::string::npos);
  EXPECT_NE(inspect.out.find("Barcodes: 3\n"), std::string::npos);
  EXPECT_NE(inspect.out.find("Groups: 3 (3 of 1 entry)"), std::string::npos);
  EXPECT_NE(
      inspect.out.find("Lookup 42: found in group 1, entry 1, record of 9 bytes\n  Name:Cup\n"),
      std::string::npos);
  EXPECT_NE(inspect.out.find("  Name:Pen\n"), std::string::npos);

  // A barcode that is not in an intact image gives 1, the same status as damage, so a script has
  // to read the text to tell the two apart.
  const CliRun absent = Cli({"inspect", image, "--lookup", "43"});
  EXPECT_EQ(absent.code, 1);
  EXPECT_NE(absent.out.find("Lookup 43: not found"), std::string::npos);
}

// A build that fails must leave an existing image as it was, whether the list is rejected or the
// output cannot be written.
TEST(CliBuild, RejectionWritesNothingAndKeepsTheOldImage) {
  TempDir dir;
  const std::string list = dir.Write("worked.txt", kWorkedExample);
  const std::string image = dir.Write("old.img", "old content");
  // Without --any-length the list is rejected because of 42, although the output path is fine.
  EXPECT_EQ(Cli({"build", list, "-o", image}).code, 1);
  EXPECT_EQ(ReadFile(image), "old content");
  // The folder holds just the list and the old image, so a count of 2 shows that the rejected
  // build left no temporary file behind. A further dir.Write above this line would change the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 2);

  // The list would pass here, so the missing folder is the one cause of failure. It counts as a
  // file error, status 2, not as a rejection.
  const CliRun unwritable = Cli({"build", "--any-length", list, "-o", dir.File("no/such/dir.img")});
  EXPECT_EQ(unwritable.code, 2);
  EXPECT_NE(unwritable.out.find("no/such/dir.img: the folder"), std::string::npos)
      << unwritable.out;
  EXPECT_EQ(unwritable.out.find("Size is:"), std::string::npos);  // refused before the list
}

// Damage found inside an image gives 1, while an image that cannot be opened gives 2. Both damaged
// files are made from one good build, so each differs from it in a single way.
TEST(CliInspect, DamagedImagesExitWithOne) {
  TempDir dir;
  const std::string list = dir.Write("worked.txt", kWorkedExample);
  const std::string image = dir.File("worked.img");
  ASSERT_EQ(Cli({"build", "--any-length", list, "-o", image}).code, 0);
  std::string bytes = ReadFile(image);

  std::string flipped = bytes;
  // Byte 1380 lies near the end of the 1398 bytes, well past the header. The stored length and CRC
  // therefore stay as built, and the computed CRC is what changes.
  flipped[1380] ^= 0x20;
  const CliRun crc = Cli({"inspect", dir.Write("crc.img", flipped)});
  EXPECT_EQ(crc.code, 1);
  EXPECT_NE(crc.out.find("HeaderCrc: 0x7C82C388 (does not hold: computed 0x"), std::string::npos);

  // The header still announces 1390 bytes while the file has 1000 in all, so the lookup data ends
  // early.
  const CliRun cut = Cli({"inspect", dir.Write("cut.img", bytes.substr(0, 1000))});
  EXPECT_EQ(cut.code, 1);
  EXPECT_NE(cut.out.find("Damaged lookup data"), std::string::npos);

  EXPECT_EQ(Cli({"inspect", dir.File("absent.img")}).code, 2);
}

// A dump is put together by hand from an image, which pins down where inspect --flash looks
// without needing a device.
TEST(CliInspect, FlashDumpIsReadAtTheDataRegion) {
  TempDir dir;
  const std::string image = dir.File("example.img");
  ASSERT_EQ(Cli({"build", kExample, "-o", image}).code, 0);
  const std::string bytes = ReadFile(image);
  std::string flash(2u << 20, '\xFF');
  // The image's first 36 bytes are left out and the rest goes to offset 0x120000. The count
  // replaced equals the count inserted, so the dump keeps its full 2 MiB and nothing behind the
  // data shifts. This 36 is a byte offset and has nothing to do with the 36 barcodes.
  flash.replace(0x120000, bytes.size() - 36, bytes.substr(36));
  const std::string dump = dir.Write("flash.bin", flash);
  const CliRun run = Cli({"inspect", "--flash", dump, "--lookup", "4010433218190"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("Barcodes: 36"), std::string::npos);
  EXPECT_NE(run.out.find("  Name:Ballpoint pen, blue\n"), std::string::npos) << run.out;

  // A dump of nothing but 0xFF bytes has the right size and no data. It is reported as erased with
  // status 1, not as a file error.
  const CliRun erased =
      Cli({"inspect", "--flash", dir.Write("erased.bin", std::string(2u << 20, '\xFF'))});
  EXPECT_EQ(erased.code, 1);
  EXPECT_NE(erased.out.find("erased"), std::string::npos);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// hidapi 0.13, which the simulator stands in for, tells no report descriptor.
const std::string kNoDescriptor =
    "  report descriptor not readable: 64-byte reports, answers under report ID 0xBA assumed\n";

TEST(CliDevices, TellsTheThreeModesApartAndExitsThreeWithNone) {
  TempDir dir;
  const struct {
    const char* mode;
    std::string line;
  } cases[] = {
      {"application",
       "SIM0001: in use, ready to be loaded  (/dev/hidraw-sim0, product 0x020c, serial SIM0001, "
       "the system tells no USB port)\n" +
           kNoDescriptor},
      {"loader",
       "SIM0001: in its loading mode: press its button twice to use it, or load it  "
       "(/dev/hidraw-sim0, product 0x0110, serial SIM0001, the system tells no USB port)\n" +
           kNoDescriptor},
      {"direct",
       "SIM0001: ready to be loaded as it is (direct mode)  (/dev/hidraw-sim0, product 0x0115, "
       "serial SIM0001, the system tells no USB port)\n" +
           kNoDescriptor},
  };
  for (const auto& c : cases) {
    const std::string trace = dir.File(std::string(c.mode) + ".trace");
    const CliRun run =
        SimulatedCli({{"HIDSIM_MODE", c.mode}, {"HIDSIM_TRACE", trace}}, {"devices"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, c.line);
    EXPECT_EQ(ReadFile(trace), "# open handles: 0\n");
  }
  const CliRun none = SimulatedCli({{"HIDSIM_MODE", "absent"}}, {"devices"});
  EXPECT_EQ(none.code, 3);
  EXPECT_EQ(none.out, "No barcode device found.\n");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(CliLoad, LoadsTheSimulatedDeviceAndEraseRemovesTheData) {
  TempDir dir;
  const std::string flash = dir.File("flash.bin");
  const std::string trace = dir.File("load.trace");
  const CliRun load = SimulatedCli(
      {{"HIDSIM_MODE", "application"}, {"HIDSIM_FLASH", flash}, {"HIDSIM_TRACE", trace}},
      {"load", kExample});
  EXPECT_EQ(load.code, 0) << load.out;
  EXPECT_NE(load.out.find("] Start loading!\n"), std::string::npos);
  EXPECT_NE(load.out.find("Progress: 0%\n"), std::string::npos);  // not a terminal: plain lines
  EXPECT_NE(load.out.find("] Complete!!\n"), std::string::npos);
  EXPECT_NE(load.out.find("loading mode\xEF\xBC\x81\xEF\xBC\x81\n"), std::string::npos);
  // The plain line of its ending comes last: what happened and what to do next.
  EXPECT_TRUE(
      load.out.ends_with("Lamp: green (done)\n  The list is written. Press the device's "
                         "button twice to start using it.\n"))
      << load.out;
  EXPECT_TRUE(ReadFile(trace).ends_with("# open handles: 0\n"));

  const CliRun found = Cli({"inspect", "--flash", flash, "--lookup", "4010433218190"});
  EXPECT_EQ(found.code, 0) << found.out;
  EXPECT_NE(found.out.find("  Name:Ballpoint pen, blue\n"), std::string::npos);

  const CliRun unconfirmed =
      DeviceCli({{"HIDSIM_MODE", "loader"}, {"HIDSIM_FLASH", flash}}, {"erase"});
  EXPECT_EQ(unconfirmed.code, 2);
  EXPECT_EQ(Cli({"inspect", "--flash", flash}).code, 0);

  const CliRun erase =
      DeviceCli({{"HIDSIM_MODE", "loader"}, {"HIDSIM_FLASH", flash}}, {"erase", "--yes"});
  EXPECT_EQ(erase.code, 0) << erase.out;
  EXPECT_NE(erase.out.find("] Delete completed!!\n"), std::string::npos);
  const CliRun gone = Cli({"inspect", "--flash", flash});
  EXPECT_EQ(gone.code, 1);
  EXPECT_NE(gone.out.find("erased"), std::string::npos);
}

TEST(CliLoad, FailuresTellTheRedLampAndTheirExitCode) {
  const CliRun absent = DeviceCli({{"HIDSIM_MODE", "absent"}}, {"load", kExample});
  EXPECT_EQ(absent.code, 3);  // no device reached, told apart from a job that failed on one
  EXPECT_NE(absent.out.find("] Undetected device\n"), std::string::npos);
  EXPECT_TRUE(
      absent.out.ends_with("Lamp: red (failed)\n  The device was not found. Check that it "
                           "is plugged in, then start again.\n"))
      << absent.out;

  const CliRun timeout = DeviceCli(
      {{"HIDSIM_MODE", "loader"}, {"HIDSIM_FAULT", "noreply@1,noreply@2"}}, {"erase", "--yes"});
  EXPECT_EQ(timeout.code, 1);
  // The terse text, then what it means in plain words.
  EXPECT_NE(timeout.out.find(std::string("] SPIE Check failure!\n  ") +
                             PlainWords("SPIE Check failure!") + "\n"),
            std::string::npos)
      << timeout.out;
  EXPECT_NE(absent.out.find(std::string("] Undetected device\n  ") +
                            PlainWords("Undetected device") + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// verify and read end to end: the device holds the example after a load, a changed list is
// told apart, and read gives back a dump that inspect --flash takes.
TEST(CliVerify, TellsWhatTheDeviceHoldsAndReadsItBack) {
  // Every DeviceCli call builds new simulated devices, so the flash file named in this map is what
  // makes them the same device from one step to the next.
  TempDir dir;
  const std::string flash = dir.File("flash.bin");
  const std::map<std::string, std::string> loader{{"HIDSIM_MODE", "loader"},
                                                  {"HIDSIM_FLASH", flash}};
  ASSERT_EQ(DeviceCli(loader, {"load", kExample}).code, 0);

  const CliRun same = DeviceCli(loader, {"verify", kExample});
  EXPECT_EQ(same.code, 0) << same.out;
  EXPECT_NE(same.out.find("] The device holds this list: 36 barcodes, 4237 bytes, CRC 0x"),
            std::string::npos);

  std::string changed = ReadFile(kExample);
  // Old and new names are both 19 bytes long, so no record moves and the difference stays within 1
  // of the 82 chunks. A longer name would shift what follows it. If the name were missing from the
  // list, find would return npos and replace would throw.
  changed.replace(changed.find("Ballpoint pen, blue"), 19, "Ballpoint pen, gray");
  const CliRun differs = DeviceCli(loader, {"verify", dir.Write("changed.txt", changed)});
  EXPECT_EQ(differs.code, 1);
  EXPECT_NE(differs.out.find("in the record of barcode 4010433218190 (entry 5); 1 of 82 chunks "
                             "differ."),
            std::string::npos)
      << differs.out;

  const std::string dump = dir.File("dump.bin");
  const CliRun read = DeviceCli(loader, {"read", "-o", dump});
  EXPECT_EQ(read.code, 0) << read.out;
  EXPECT_NE(read.out.find("Barcodes: 36\n"), std::string::npos);
  // The dump must equal the flash file byte for byte over its full length, not just in the part
  // that holds the list.
  EXPECT_EQ(ReadFile(dump), ReadFile(flash));
  EXPECT_EQ(Cli({"inspect", "--flash", dump, "--lookup", "4010433218190"}).code, 0);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// --json documents parse back with what the texts tell; --record lines from runs that share a
// file stay whole.
TEST(CliJson, DocumentsAndRecordLinesParseBack) {
  TempDir dir;
  // Cli gathers normal output and complaints in one stream, so a stray line on either would make
  // parse throw. This checks that --json writes the document and nothing else.
  const auto check = nlohmann::json::parse(Cli({"check", "--json", kExample}).out);
  EXPECT_EQ(check["verdict"], "accepted");
  EXPECT_EQ(check["barcodes"], 36);
  EXPECT_EQ(check["result"], "ok");
  // The three entries are the conversion notice, the size and the count. The length is asserted
  // first because indexing a const json array past its end is undefined.
  ASSERT_EQ(check["log"].size(), 3u);
  EXPECT_EQ(check["log"][2]["text"], "There are 36");

  const CliRun devices = SimulatedCli({{"HIDSIM_MODE", "direct"}}, {"devices", "--json"});
  EXPECT_EQ(devices.code, 0);
  // The auto makes a copy, which is needed: the parsed document is a temporary and is gone after
  // this statement, so a reference into it would dangle.
  const auto listed = nlohmann::json::parse(devices.out)["devices"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["mode"], "direct");
  EXPECT_EQ(listed[0]["product_id"], "0x0115");
  EXPECT_EQ(listed[0]["serial"], "SIM0001");
  EXPECT_EQ(listed[0]["port"], nullptr);  // the stand-in library has no sysfs to tell it

  const std::string flash = dir.File("flash.bin");
  const std::string record = dir.File("station.jsonl");
  ASSERT_EQ(DeviceCli({{"HIDSIM_MODE", "application"}, {"HIDSIM_FLASH", flash}},
                      {"load", "--record", record, kExample})
                .code,
            0);
  // --json and --record are given together: the document goes to the output and the record line to
  // the file. The file then holds the load followed by the verify, the order relied on below.
  const CliRun verify = DeviceCli({{"HIDSIM_MODE", "loader"}, {"HIDSIM_FLASH", flash}},
                                  {"verify", "--json", "--record", record, kExample});
  EXPECT_EQ(verify.code, 0) << verify.out;
  const auto verdict = nlohmann::json::parse(verify.out);
  EXPECT_EQ(verdict["verdict"], "same");
  EXPECT_EQ(verdict["image"]["barcodes"], 36);
  EXPECT_EQ(verdict["device"]["mode"], "loader");
  EXPECT_EQ(verdict["differing_chunks"], 0);
  EXPECT_EQ(verdict["lamp"], "green");

  const std::string dump = dir.File("dump.bin");
  const CliRun read = DeviceCli({{"HIDSIM_MODE", "loader"}, {"HIDSIM_FLASH", flash}},
                                {"read", "--json", "-o", dump});
  EXPECT_EQ(read.code, 0) << read.out;
  EXPECT_EQ(nlohmann::json::parse(read.out)["dump"]["region"]["barcodes"], 36);
  const CliRun inspect = Cli({"inspect", "--json", "--flash", dump, "--lookup", "4010433218190"});
  EXPECT_EQ(inspect.code, 0) << inspect.out;
  const auto inspected = nlohmann::json::parse(inspect.out);
  EXPECT_EQ(inspected["verdict"], "intact");
  EXPECT_EQ(inspected["lookups"][0]["record"],
            "Name:Ballpoint pen, blue\nDepartment:Stationery\nPrice:1.20\n");

  // Two runs at once append to the same file.
  const std::string erase =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + testing::Quote(QUORVANE_HIDSIM) +
      " HIDSIM_MODE=loader " + testing::Quote(QUORVANE_CLI) + " erase --yes --record " +
      testing::Quote(record) + " >/dev/null";
  // Both erases run in the background and append to one record file. Each is waited for by its own
  // process number, because wait with a number returns that process's status while a bare wait
  // would hide a failure. These runs are given no flash file, so the record file is what they
  // share.
  ASSERT_EQ(testing::Shell(erase + " & a=$!; " + erase + " & b=$!; wait $a && wait $b").code, 0);

  std::vector<nlohmann::json> lines;
  std::istringstream in(ReadFile(record));
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // One load, one verify and two erases make four lines. The read and the inspect ran without
  // --record, and two lines run together would already have made parse throw.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["command"], "load");
  EXPECT_EQ(lines[0]["outcome"], "loaded");
  EXPECT_EQ(lines[0]["device"]["mode"], "loader");  // found again after its restart
  EXPECT_EQ(lines[0]["device"]["serial"], "SIM0001");
  EXPECT_EQ(lines[0]["image"]["length"], 4237);
  EXPECT_EQ(lines[1]["command"], "verify");
  EXPECT_EQ(lines[1]["outcome"], "same");
  // Which erase finishes first is not fixed, so both lines are held to the same expectations.
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(lines[i]["command"], "erase");
    EXPECT_EQ(lines[i]["outcome"], "erased");
    EXPECT_FALSE(lines[i]["log"].empty());
  }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Two barcode devices present: a device job refuses to guess, works on the one named, follows
// it across its restart under a new path, and leaves the other alone.
TEST(CliDeviceChoice, TwoDevicesPresent) {
  TempDir dir;
  const std::string first = dir.File("first.bin");
  const std::string second = dir.File("second.bin");
  std::map<std::string, std::string> env{{"HIDSIM_MODE", "application"},
                                         {"HIDSIM_FLASH", first},
                                         {"HIDSIM_SECOND", "application"},
                                         {"HIDSIM_SECOND_FLASH", second},
                                         {"HIDSIM_FAULT", "renumber"}};
  const std::string blank(2u << 20, '\xFF');

  const CliRun listed = SimulatedCli(env, {"devices"});
  EXPECT_EQ(listed.code, 0);
  // Each device leads with its name and state in a shop's words; its ids come after.
  EXPECT_NE(listed.out.find("SIM0002: in use, ready to be loaded  (/dev/hidraw-sim1, product "
                            "0x020c, serial SIM0002, "),
            std::string::npos)
      << listed.out;

  const CliRun unnamed = SimulatedCli(env, {"load", kExample});
  EXPECT_EQ(unnamed.code, 3);
  EXPECT_NE(unnamed.out.find("2 barcode devices are present; name the one to work on with "
                             "--device PATH, --device PORT or --device SERIAL\nBarcode devices "
                             "present:\n  SIM0001: in use"),
            std::string::npos)
      << unnamed.out;
  EXPECT_EQ(ReadFile(first), blank);
  EXPECT_EQ(ReadFile(second), blank);

  const std::string record = dir.File("station.jsonl");
  const CliRun load =
      SimulatedCli(env, {"load", "--device", "/dev/hidraw-sim0", "--record", record, kExample});
  EXPECT_EQ(load.code, 0) << load.out;
  EXPECT_NE(load.out.find("] 2 barcode devices are present; working on /dev/hidraw-sim0 (serial "
                          "SIM0001, USB port not told)\n"),
            std::string::npos)
      << load.out;
  EXPECT_EQ(Cli({"inspect", "--flash", first}).code, 0);
  EXPECT_EQ(ReadFile(second), blank);
  const auto line = nlohmann::json::parse(ReadFile(record));
  EXPECT_EQ(line["device"]["path"], "/dev/hidraw-sim0-1");  // its node after the restart
  EXPECT_EQ(line["device"]["serial"], "SIM0001");

  env["HIDSIM_MODE"] = env["HIDSIM_SECOND"] = "loader";
  EXPECT_EQ(SimulatedCli(env, {"verify", "--device", "SIM0001", kExample}).code, 0);
  EXPECT_EQ(SimulatedCli(env, {"verify", "--device", "SIM0002", kExample}).code, 1);

  const CliRun unknown = SimulatedCli(env, {"verify", "--device", "SIM0003", kExample});
  EXPECT_EQ(unknown.code, 3);
  EXPECT_NE(unknown.out.find("no barcode device has the path, USB port or serial number 'SIM0003'"),
            std::string::npos);

  // Without a serial number, and with no USB port told, it could not be found again.
  env["HIDSIM_MODE"] = "application";
  env["HIDSIM_FAULT"] = "renumber,noserial";
  const CliRun unfollowable = SimulatedCli(env, {"erase", "--yes", "--device", "/dev/hidraw-sim0"});
  EXPECT_EQ(unfollowable.code, 3);
  EXPECT_NE(unfollowable.out.find("cannot be told apart from the others"), std::string::npos)
      << unfollowable.out;
  EXPECT_EQ(Cli({"inspect", "--flash", first}).code, 0);
}

// What --device names among two devices in this process, which tell their USB ports: each
// row says which device must end up holding the list, and what is told.
TEST(CliDeviceChoice, NamesAPathPortOrUniqueSerial) {
  TempDir dir;
  const std::string node = dir.File("hidraw9");
  // An ordinary file takes the place of a device node, so the link and the path through '.' have
  // something real to resolve to. The stream is a temporary, closed at the end of this statement.
  std::ofstream(node).put('\0');
  std::filesystem::create_symlink(node, dir.File("scanner"));
  struct Row {
    const char* name;
    std::string first_words;
    std::string second_words;
    std::vector<std::string> args;
    int code;
    int loaded;  // 0 the first device, 1 the second, -1 neither
    std::string told;
  };
  const std::vector<Row> rows = {
      {"ambiguous serial",
       "serial=0001",
       "serial=0001",
       {"--device", "0001"},
       3,
       -1,
       "more than one barcode device answers to '0001'; name one by its path or USB port"},
      {"unique serial", "serial=0001", "serial=0002", {"--device", "0002"}, 0, 1, ""},
      {"USB port", "serial=0001", "serial=0001", {"--device", "1-2"}, 0, 1, ""},
      {"a symbolic link to the node",
       "path=" + node,
       "",
       {"--device", dir.File("scanner")},
       0,
       0,
       "working on " + node},
      {"the node through '.'",
       "path=" + node,
       "",
       {"--device", dir.File(".") + "/hidraw9"},
       0,
       0,
       ""},
      {"none named", "", "", {}, 3, -1, "2 barcode devices are present; name the one"},
      {"none such",
       "",
       "",
       {"--device", "1-9"},
       3,
       -1,
       "no barcode device has the path, USB port or serial number '1-9'"},
  };
  const std::string blank(2u << 20, '\xFF');
  // The first device starts in application mode and the second in loader mode, so the rows cover a
  // load that goes through a restart and one that does not.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string first = dir.File("first.bin");
    const std::string second = dir.File("second.bin");
    // Flash files outlast a run, so a list loaded by one row would otherwise count for the next.
    // Removing a file that is not there, as in the first row, is no error.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    std::vector<std::string> args = {"load", kExample};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const CliRun run = DeviceCli({{"HIDSIM_MODE", "application"},
                                  {"HIDSIM_FLASH", first},
                                  {"HIDSIM_FAULT", row.first_words},
                                  {"HIDSIM_SECOND", "loader"},
                                  {"HIDSIM_SECOND_FLASH", second},
                                  {"HIDSIM_SECOND_FAULT", row.second_words}},
                                 args);
    EXPECT_EQ(run.code, row.code) << run.out;
    EXPECT_NE(run.out.find(row.told), std::string::npos) << run.out;
    // Each comparison works both ways: the chosen device must have changed and the other must not.
    // With loaded at -1 both right-hand sides are false, so both flash files must still be blank.
    EXPECT_EQ(ReadFile(first) != blank, row.loaded == 0);
    EXPECT_EQ(ReadFile(second) != blank, row.loaded == 1);
  }
}

// A direct device's query pattern is a setting: --query-pattern, else QUORVANE_QUERY_PATTERN,
// else the built-in bytes.
TEST(CliDeviceChoice, TheQueryPatternIsASetting) {
  TempDir dir;
  const std::map<std::string, std::string> device = {{"HIDSIM_MODE", "direct"},
                                                     {"HIDSIM_FLASH", dir.File("flash.bin")},
                                                     {"HIDSIM_FAULT", "pattern=12-34-56-78"}};
  // The simulated device expects 12-34-56-78, so the built-in bytes get no answer from it. The
  // message is the one for an absent device, but the status is 1 and not 3, because a device is
  // present.
  const CliRun refused = DeviceCli(device, {"load", kExample});  // the built-in bytes
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find("] Undetected device\n"), std::string::npos);
  const CliRun taken =
      DeviceCli(device, {"load", "--query-pattern", "0x12 0x34 0x56 0x78", kExample});
  EXPECT_EQ(taken.code, 0) << taken.out;
  // setenv changes this test process, and it reaches the command because DeviceCli runs the
  // command in the same process. The verify then succeeds against the flash file filled by the
  // load above.
  setenv("QUORVANE_QUERY_PATTERN", "12,34,56,78", 1);
  EXPECT_EQ(DeviceCli(device, {"verify", kExample}).code, 0);
  setenv("QUORVANE_QUERY_PATTERN", "12,34", 1);
  const CliRun bad = DeviceCli(device, {"verify", kExample});
  // The variable is removed before the results are checked, so later tests in this process do not
  // inherit it. The verify above uses EXPECT for the same reason: a failed ASSERT would return
  // with the variable still set.
  unsetenv("QUORVANE_QUERY_PATTERN");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("the query pattern '12,34' (QUORVANE_QUERY_PATTERN) is not four bytes"),
            std::string::npos)
      << bad.out;
}

}  // namespace
}  // namespace quorvane

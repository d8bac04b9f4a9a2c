/*
 * Runs the load and delete jobs against a simulated device and checks both sides: what the
 * operator is told and which frames and flash contents the device ends up with. Most tests build a
 * Harness, call a worker with its state and operator, then compare the recorded log, lamps,
 * progress and frame counts with literal values. Faults are injected by numbered words such as
 * "noreply@2", so the expected counts depend on the exact order of frames: a loader gets one erase
 * per sector, a write and a read-back per chunk, then the closing frame. The parameterised suites
 * hold one scenario per table row, the label tests call the download step directly, and the last
 * test checks the catalogue of message texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "device/frames.h"
#include "tests/patterned_image.h"
#include "tests/sim_devices.h"
#include "tests/sim_fixture.h"
#include "tests/workflow_fixture.h"
#include "workflows/download.h"
#include "workflows/erase.h"
#include "workflows/job_texts.h"
#include "workflows/jobs.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

using testing::DeviceSettings;
using testing::Harness;
using testing::PollUntil;
using testing::RecordingOperator;
using testing::TempDir;

// Compared byte for byte, with the escaped bytes at the end being part of the expected text. It is
// the last log line of a load that leaves a device in loading mode; the direct road does not log
// it.
const std::string kDoubleClick =
    "Please double-click the button to exit loading mode\xA3\xA1\xA3\xA1";

// A list of three barcodes.
std::string WriteList(TempDir& dir) {
  // The title line is not counted as a barcode, so the log reports 3. The lines take 14, 19, 19
  // and 20 bytes with their line ends, and that sum of 72 is the size LoadRoad expects, so a
  // change to this text changes that number too.
  return dir.Write("list.txt",
                   "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n"
                   "0123456789012\tBook\r\n");
}

// Drops the first entries of a log and returns the rest. The index must not exceed the log's size,
// or the range starts past its end; callers pass size minus n to get the last n lines, and the
// failure suites assert that the log is long enough before they do so.
std::vector<std::string> Without(std::vector<std::string> log, std::size_t first) {
  return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(first), log.end());
}

// One way for a load to succeed: the mode the device starts in, its quirks, and how the job has to
// close it. Aggregate initialisation lets a row leave out the device words, which then default to
// none.
struct RoadCase {
  const char* name;
  sim::Mode mode;
  // Whether the job ends by asking the user to press the button. In the table it goes with closing
  // byte 0x4A, while the direct road closes with 0x62 and has no such line.
  bool double_click;
  std::uint8_t closing;     // the closing frame's command byte
  const char* device = "";  // how the device behaves (simulator words)
};

using testing::PrintTo;

class LoadRoad : public ::testing::TestWithParam<RoadCase> {};

// The complete picture of a successful load, from the operator's records down to the bytes in
// flash. The log is compared as a whole, so an additional line on any of these roads fails the
// test.
TEST_P(LoadRoad, LoadsTheImageAndEndsGreen) {
  const RoadCase& c = GetParam();
  TempDir dir;
  Harness h(c.mode, c.device);
  h.op.path = WriteList(dir);
  // Asserted rather than expected, because the checks below read the front and back of lists that
  // a failed job may leave empty.
  ASSERT_TRUE(LoadFileWorker(h.state, h.op));

  // The 72 is the size of the list file in bytes and the 3 its barcodes, both fixed by WriteList.
  std::vector<std::string> log = {"Size is:72",          "There are 3",    "In transition...",
                                  "Conversion Success!", "Start loading!", "Loading completed",
                                  "Complete!!"};
  if (c.double_click) log.push_back(kDoubleClick);
  EXPECT_EQ(h.op.log, log);
  EXPECT_EQ(h.op.lamps, (std::vector<Lamp>{Lamp::Busy, Lamp::Success}));
  // The load command is given back as the very last event, after the lamp and the log are final.
  EXPECT_EQ(h.op.events.back(), "enable: load");
  EXPECT_EQ(h.op.progress.front(), "0%");
  EXPECT_EQ(h.op.progress.back(), "100%");
  EXPECT_TRUE(h.op.messages.empty());

  // Byte 1 of a report is its command and byte 3 an argument, so the checks index past byte 0.
  const auto frames = h.frames();
  EXPECT_EQ(frames.back()[1], c.closing);
  if (c.closing == 0x62) {
    // The direct closing frame carries 1 here after a load; EraseRoad expects 0 in the same byte
    // after an erase.
    EXPECT_EQ(frames.back()[3], 1);
  }
  // An application device has to be moved to its loader first, which takes two 0x4B text commands
  // ahead of any erase or write.
  if (c.mode == sim::Mode::kApplication) {
    EXPECT_EQ(frames[0][1], 0x4B);
    EXPECT_EQ(frames[1][1], 0x4B);
  }
  // The job leaves the image it built in the state, so the flash can be compared with exactly what
  // was meant to be sent. The stored list starts at flash address 0x120000.
  const auto body = h.state.image->DataRegion();
  const auto flash = h.bus.flash();
  EXPECT_TRUE(std::equal(body.begin(), body.end(), flash.begin() + 0x120000));
  EXPECT_EQ(h.bus.open_handles(), 0);
}

// The three plain modes come first, then devices with quirks that must not change the outcome: the
// expected log, lamps and closing frame are the same as for the plain device in that mode.
INSTANTIATE_TEST_SUITE_P(
    Workflows, LoadRoad,
    ::testing::Values(
        RoadCase{"Loader", sim::Mode::kLoader, true, 0x4A},
        RoadCase{"Application", sim::Mode::kApplication, true, 0x4A},
        RoadCase{"Direct", sim::Mode::kDirect, false, 0x62},
        // It restarts into its loader without replying to
        // the second text command.
        RoadCase{"ApplicationRestartingSilently", sim::Mode::kApplication, true, 0x4A, "noreply@2"},
        RoadCase{"ApplicationWithKeyboardReports", sim::Mode::kApplication, true, 0x4A, "keyboard"},
        RoadCase{"LoaderAnsweringUnderAnotherId", sim::Mode::kLoader, true, 0x4A,
                 "reportid=193,reportlen=129"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One way for a load to fail. Since the fault words count frames or opens, the expected frame
// total shows both where the job broke off and that it sent nothing more.
struct FailureCase {
  const char* name;
  // Empty means that no device is present at all.
  std::optional<sim::Mode> mode;
  const char* faults;
  // Compared with the end of the log, so a row can leave out the lines that come before the
  // failure.
  std::vector<std::string> tail;      // the last log lines
  std::vector<std::string> messages;  // message boxes
  long frames;                        // frames the device got in all
};

// Covers failures from a missing device through to an unplugged one. Each row must end with a red
// lamp, the load command given back and no open handle.
class LoadFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailures, EndRedWithTheReasonAndNothingLeftOpen) {
  const FailureCase& c = GetParam();
  TempDir dir;
  Harness h(c.mode, c.faults);
  h.op.path = WriteList(dir);
  EXPECT_FALSE(LoadFileWorker(h.state, h.op));
  // Guards the subtraction in the next check: with a log shorter than the tail, the unsigned
  // difference would wrap round.
  ASSERT_GE(h.op.log.size(), c.tail.size());
  EXPECT_EQ(Without(h.op.log, h.op.log.size() - c.tail.size()), c.tail);
  EXPECT_EQ(h.op.messages, c.messages);
  EXPECT_EQ(h.op.lamps, (std::vector<Lamp>{Lamp::Busy, Lamp::Failure}));
  EXPECT_EQ(h.op.events.back(), "enable: load");
  EXPECT_EQ(h.bus.reports_from_host(), c.frames);  // nothing after the failure
  // A stalled write's handle closes once the system lets the write go.
  EXPECT_TRUE(PollUntil([&] { return h.bus.open_handles() == 0; }));
}

// For a device in its loader, frame 1 is the erase, 2 and 3 are the write and read-back of the
// first chunk, 4 and 5 those of the second, and 6 the write of the third. So "corrupt@5" spoils
// the second read-back, and the job stops with 5 frames sent. For an application device frame 1 is
// the first text command, and for a direct one the query that detects it.
INSTANTIATE_TEST_SUITE_P(
    Workflows, LoadFailures,
    ::testing::Values(
        FailureCase{"NoDevice", std::nullopt, "", {"Start loading!", "Undetected device"}, {}, 0},
        FailureCase{"DirectAnswersZero",
                    sim::Mode::kDirect,
                    "answer=0",
                    {"Start loading!", "Undetected device"},
                    {},
                    1},
        FailureCase{"DirectQueryUnanswered",
                    sim::Mode::kDirect,
                    "noreply@1",
                    {"Start loading!", "Undetected device"},
                    {},
                    1},
        // The first open is the discovery's; the second is the download's own.
        FailureCase{"PathDoesNotOpen",
                    sim::Mode::kLoader,
                    "noopen@2",
                    {"Start loading!", "Equipment does not exist", testing::kSimCannotOpen},
                    {},
                    0},
        FailureCase{
            "EraseUnanswered", sim::Mode::kLoader, "noreply@1", {"SPIE Check failure!"}, {}, 1},
        FailureCase{"WriteRefused", sim::Mode::kLoader, "refuse@2", {"WRITE Load failure!"}, {}, 2},
        FailureCase{
            "WriteUnanswered", sim::Mode::kLoader, "noreply@2", {"SPIW Check failure!"}, {}, 2},
        FailureCase{
            "ReadUnanswered", sim::Mode::kLoader, "noreply@3", {"SPIR Check failure!"}, {}, 3},
        FailureCase{"ReadBackDiffers", sim::Mode::kLoader, "corrupt@5", {" Check failure!"}, {}, 5},
        FailureCase{"WriteTimesOut",
                    sim::Mode::kLoader,
                    "stall@2",
                    {"WRITE Load failure!"},
                    {"Out timeout!"},
                    2},
        // The device drops off the bus as the third chunk is written.
        FailureCase{
            "UnpluggedMidDownload", sim::Mode::kLoader, "unplug@6", {"WRITE Load failure!"}, {}, 6},
        FailureCase{"TextCommandRefused",
                    sim::Mode::kApplication,
                    "refuse@1",
                    {"Start loading!"},
                    {"The device is not connected."},
                    1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The list is read before the device is approached, so a bad path costs no frame and no progress
// text. The lamp still goes from busy to failure, as in any failed load.
TEST(Jobs, RejectedListSendsNothing) {
  Harness h(sim::Mode::kLoader);
  h.op.path = "/nonexistent/list.txt";
  EXPECT_FALSE(LoadFileWorker(h.state, h.op));
  EXPECT_EQ(h.op.log, std::vector<std::string>{
                          "No files, please check that the file path is correct or occupied by "
                          "other software."});
  EXPECT_EQ(h.op.lamps, (std::vector<Lamp>{Lamp::Busy, Lamp::Failure}));
  EXPECT_EQ(h.bus.reports_from_host(), 0);
  EXPECT_TRUE(h.op.progress.empty());
}

// By the time the closing frame goes out, every chunk has been written and read back, so a missing
// reply to it is shown in a message box but does not turn the load into a failure. Frame 52 is
// that closing frame: 1 erase, 25 chunks of two frames, then the close.
TEST(Jobs, AFailedClosingCommandStillCountsAsDone) {
  TempDir dir;
  // The title line alone: a body of 1280 bytes, one erase and 25 chunks, then the closing frame.
  Harness h(sim::Mode::kLoader, "noreply@52");
  h.op.path = dir.Write("empty.txt", "Barcode\tName\r\n");
  EXPECT_TRUE(LoadFileWorker(h.state, h.op));
  EXPECT_EQ(h.op.messages, std::vector<std::string>{" Check failure!"});
  // The closing lines are the same as after a clean load, including the request to press the
  // button.
  EXPECT_EQ(Without(h.op.log, h.op.log.size() - 3),
            (std::vector<std::string>{"Loading completed", "Complete!!", kDoubleClick}));
  EXPECT_EQ(h.op.lamps.back(), Lamp::Success);
  EXPECT_EQ(h.bus.reports_from_host(), 52);
}

// The device accepts both text commands but stays in its application, so the job has to give up by
// itself. The limit is a count of polls: 600 pauses of 100 ms make the 60 seconds named in the
// last log line.
TEST(Jobs, ALoaderThatNeverAppearsIsGivenUpAfter600Polls) {
  TempDir dir;
  Harness h(sim::Mode::kApplication, "stay");
  h.op.path = WriteList(dir);
  std::vector<int> pauses;
  // Records the length asked for and returns at once, so the minute of waiting takes no real time
  // in the test.
  const Pause count = [&](int ms) { pauses.push_back(ms); };
  EXPECT_FALSE(LoadFileWorker(h.state, h.op, count));
  // Two more pauses of 100 ms come on top of the 600 polls. The Stopping suite relies on the same
  // count when it uses pause 3 to land inside the wait.
  EXPECT_EQ(pauses, std::vector<int>(2 + 600, 100));
  // Told while it waits, every 10 s after the first, and at the end that it never came.
  EXPECT_EQ(Without(h.op.log, h.op.log.size() - 7),
            (std::vector<std::string>{
                "The device took the text commands; waiting for it to restart as its loader (50 s "
                "left).",
                "The device took the text commands; waiting for it to restart as its loader (40 s "
                "left).",
                "The device took the text commands; waiting for it to restart as its loader (30 s "
                "left).",
                "The device took the text commands; waiting for it to restart as its loader (20 s "
                "left).",
                "The device took the text commands; waiting for it to restart as its loader (10 s "
                "left).",
                "Undetected device",
                "The device took the text commands but did not come back as its loader within 60 "
                "seconds. Unplug it, plug it in again and start again."}));
  EXPECT_EQ(h.bus.reports_from_host(), 2);  // the two text commands
  EXPECT_EQ(h.op.lamps.back(), Lamp::Failure);
}

// The test takes the job guard itself to stand for a running job. The refused worker must send
// nothing yet still give its command back, or the button would stay disabled; after the release
// the same call succeeds, which shows that the refusal left the guard usable.
TEST(Jobs, OneDeviceJobAtATime) {
  Harness h(sim::Mode::kLoader);
  ASSERT_TRUE(h.state.jobs.TryAcquire());
  EXPECT_FALSE(DeleteDataWorker(h.state, h.op));
  EXPECT_EQ(h.op.events, (std::vector<std::string>{
                             "log: Another device job is running. Please wait until it ends.",
                             "enable: delete"}));
  EXPECT_EQ(h.bus.reports_from_host(), 0);
  h.state.jobs.Release();
  EXPECT_TRUE(DeleteDataWorker(h.state, h.op));
}

// Giving the command back is a job's last act: an operator who starts the next job the moment
// the command comes back finds no job running.
TEST(Jobs, TheCommandComesBackOnlyAfterTheJobHasEnded) {
  Harness h(sim::Mode::kLoader);
  // Starts a second delete job from inside the call that gives the command back, the earliest
  // moment an operator could do so.
  struct Eager : RecordingOperator {
    AppState* state = nullptr;
    int again = 0;
    // Combined over all calls, so one call made while the guard is still held is enough to turn it
    // false for good.
    bool guard_free = true;
    void EnableCommand(Command command) override {
      RecordingOperator::EnableCommand(command);
      guard_free = guard_free && !state->jobs.busy();
      // The count drops before the nested job starts, which ends the recursion: with again at 1
      // the first call sees 1 and starts a job, and the nested job's own call sees 0 and does not.
      if (again-- > 0) DeleteDataWorker(*state, *this);
    }
  } op;
  // Must be set before the job runs, because EnableCommand follows this pointer.
  op.state = &h.state;
  op.again = 1;
  EXPECT_TRUE(DeleteDataWorker(h.state, op));
  EXPECT_TRUE(op.guard_free);
  // Two completions prove that the nested job really ran instead of being turned away as busy.
  EXPECT_EQ(std::count(op.log.begin(), op.log.end(), "Delete completed!!"), 2);
  EXPECT_EQ(std::count(op.events.begin(), op.events.end(),
                       "log: Another device job is running. Please wait until it ends."),
            0);
}

// One way to erase: the device's mode and the command byte that must close the job.
struct EraseCase {
  const char* name;
  sim::Mode mode;
  std::uint8_t closing;
};

class EraseRoad : public ::testing::TestWithParam<EraseCase> {};

// Loads a list that spans two sectors, deletes it and compares the flash before and after. The
// delete job clears the 4096 bytes at the start of the list and leaves what follows as it was.
TEST_P(EraseRoad, ErasesTheFirstSectorOnly) {
  const EraseCase& c = GetParam();
  TempDir dir;
  Harness h(c.mode);
  // A body of more than one sector first, then the erase.
  h.op.path = dir.Write("list.txt", testing::GenerateList(40, 1, false));
  ASSERT_TRUE(LoadFileWorker(h.state, h.op));
  // Without data beyond the first sector, the later check that the second sector is unchanged
  // would prove nothing.
  ASSERT_GT(h.state.image->DataLength(), 4096u);
  const auto before = h.bus.flash();
  // The load's closing frame, kept because the erase frame is expected to carry over its leftover
  // bytes.
  const sim::Report previous = h.frames().back();
  // A new recorder separates the two jobs, so the comparisons below see the delete job's records
  // alone.
  h.op = RecordingOperator();

  ASSERT_TRUE(DeleteDataWorker(h.state, h.op));
  EXPECT_EQ(h.op.log, (std::vector<std::string>{"Looking for equipment...", "Eradicating data...",
                                                "Delete completed!!"}));
  EXPECT_EQ(h.op.progress, (std::vector<std::string>{"0%", "100%"}));
  EXPECT_EQ(h.op.lamps, (std::vector<Lamp>{Lamp::Busy, Lamp::Success}));
  const auto frames = h.frames();
  // The last frame closes the job, so the erase is the one before it, whatever the mode sent
  // earlier.
  const sim::Report& erase = frames[frames.size() - 2];
  // Command 0x47, a 0x04, the address 0x00120000 with its high byte first, then 0x5D, which is the
  // sum of the bytes before it: 0x47 + 0x04 + 0x12.
  EXPECT_EQ(std::vector<std::uint8_t>(erase.begin() + 1, erase.begin() + 8),
            (std::vector<std::uint8_t>{0x47, 0x04, 0x00, 0x12, 0x00, 0x00, 0x5D}));
  if (c.mode == sim::Mode::kLoader) {
    // Sent over what the previous frame left: no clearing first.
    EXPECT_TRUE(std::equal(erase.begin() + 9, erase.end(), previous.begin() + 9));
  }
  EXPECT_EQ(frames.back()[1], c.closing);
  if (c.closing == 0x62) {
    EXPECT_EQ(frames.back()[3], 0);
  }
  const auto after = h.bus.flash();
  // 0xFF is the erased state of the flash; 0x120000 to 0x121000 is one sector of 4096 bytes.
  EXPECT_TRUE(std::all_of(after.begin() + 0x120000, after.begin() + 0x121000,
                          [](auto b) { return b == 0xFF; }));
  EXPECT_TRUE(
      std::equal(after.begin() + 0x121000, after.begin() + 0x122000, before.begin() + 0x121000));
  EXPECT_EQ(h.bus.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Workflows, EraseRoad,
                         ::testing::Values(EraseCase{"Loader", sim::Mode::kLoader, 0x4A},
                                           EraseCase{"Direct", sim::Mode::kDirect, 0x62}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The delete job uses the same road into the loader as a load: two text commands, then the erase
// and the closing frame, four frames in all. The switch adds no line to the log.
TEST(Jobs, EraseSwitchesAnApplicationToItsLoaderFirst) {
  Harness h(sim::Mode::kApplication);
  ASSERT_TRUE(DeleteDataWorker(h.state, h.op));
  EXPECT_EQ(h.op.log, (std::vector<std::string>{"Looking for equipment...", "Eradicating data...",
                                                "Delete completed!!"}));
  const auto frames = h.frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0][1], 0x4B);
  EXPECT_EQ(frames[1][1], 0x4B);
  EXPECT_EQ(frames[2][1], 0x47);
  EXPECT_EQ(frames[3][1], 0x4A);
  EXPECT_EQ(h.op.lamps.back(), Lamp::Success);
  EXPECT_EQ(h.bus.open_handles(), 0);
}

// Two devices present and none named, as the window works: the job takes the first, says so,
// and keeps to it across its restart, though the other is in its loader all along.
TEST(Jobs, WithTwoDevicesTheJobKeepsToTheOneItFound) {
  TempDir dir;
  // Run with the device keeping its node and with the node changing on restart, since the path
  // alone cannot be relied on to find the device again.
  for (const bool renumbered : {false, true}) {
    SCOPED_TRACE(renumbered ? "its node renumbered" : "same node");
    sim::BusSettings first;
    first.renumber = renumbered;
    const sim::BusSettings second = DeviceSettings(sim::Mode::kLoader, "", 2);
    sim::SimBus a(first);
    sim::SimBus b(second);
    sim::SimBackend backend({&a, &b});
    AppState state(backend);
    RecordingOperator op;
    op.path = WriteList(dir);
    ASSERT_TRUE(LoadFileWorker(state, op));
    // Entries 0 to 4 are the four lines about the list and "Start loading!", so the choice of
    // device is told right after the start.
    EXPECT_EQ(op.log[5],
              "2 barcode devices are present; working on /dev/hidraw-sim0 (serial SIM0001, USB "
              "port 1-1)");
    EXPECT_EQ(b.reports_from_host(), 0);  // the other device got nothing
    // The first two frames are the text commands, so more than two means the device was found
    // again after its restart and was sent data.
    EXPECT_GT(a.reports_from_host(), 2);
    EXPECT_EQ(state.link.discovered().identity.serial, "SIM0001");
  }
}

// Which device a load writes, with one or two present: the one found, followed across its
// restart by what tells it apart, or none at all. Each row says which device must get the
// frames and checks both devices' flash.
struct IdentityCase {
  const char* name;
  const char* first;   // the first device's words (an application device, listed first)
  const char* second;  // nullptr: alone; else the words of a second device
  std::optional<sim::Mode> second_mode;
  int written;                    // 0: the first device holds the list; 1: the second; -1: neither
  // Each text may stand anywhere in the log. An empty list makes no claim about the log, not even
  // that nothing was said about the device.
  std::vector<std::string> told;  // texts the log must hold
  sim::Mode first_mode = sim::Mode::kApplication;
};

class RightDevice : public ::testing::TestWithParam<IdentityCase> {};

// Runs one load and judges it by the flash of each device: the one named by the row must have
// changed and the other must still be blank. The load is expected to succeed exactly when a device
// is named.
TEST_P(RightDevice, OnlyTheDeviceFoundGetsFrames) {
  const IdentityCase& c = GetParam();
  TempDir dir;
  sim::BusSettings a = DeviceSettings(c.first_mode, c.first);
  // Applied in every row, so a device that restarts comes back under another path, such as
  // /dev/hidraw-sim0-1, and has to be recognised by its port or serial number.
  a.renumber = true;
  sim::SimBus first(a);
  std::optional<sim::SimBus> second;
  if (c.second != nullptr) {
    second.emplace(DeviceSettings(c.second_mode, c.second, 2));
  }
  sim::SimBackend alone(first);
  // Built in every row, even for a device that is alone; the first bus then fills the second place
  // so that no null pointer is passed, and the state is given the other backend.
  sim::SimBackend both({&first, second ? &*second : &first});
  AppState state(second ? static_cast<HidBackend&>(both) : alone);
  state.link.limits = Harness::kShortLimits;
  RecordingOperator op;
  op.path = WriteList(dir);
  EXPECT_EQ(LoadFileWorker(state, op), c.written >= 0);
  for (const std::string& text : c.told) {
    EXPECT_NE(std::find(op.log.begin(), op.log.end(), text), op.log.end()) << text;
  }
  // An untouched flash reads 0xFF throughout, so any difference from this means that something was
  // written.
  const std::vector<std::uint8_t> blank(first.flash().size(), 0xFF);
  EXPECT_EQ(first.flash() != blank, c.written == 0);
  if (second) {
    EXPECT_EQ(second->flash() != blank, c.written == 1);
    // Stricter than the flash check: a device that was not chosen must not have received a single
    // frame, not even a query.
    if (c.written != 1) {
      EXPECT_EQ(second->reports_from_host(), 0);
    }
  }
  if (c.written == -1) {
    EXPECT_EQ(first.reports_from_host(), 0);  // refused before any text
  }
  EXPECT_EQ(first.open_handles(), 0);
}

// A known port is enough to follow a device, even if its loader tells another serial. Without a
// port a unique serial will do, and a device that is alone is accepted with a note in the log.
// With two devices, no port and a shared or missing serial, the load is refused before the first
// frame, because the restarted loader could not be told from the other device.
INSTANTIATE_TEST_SUITE_P(
    Workflows, RightDevice,
    ::testing::Values(
        IdentityCase{"AloneLoaderTellsTheSameSerial", "port=", nullptr, {}, 0, {}},
        IdentityCase{
            "AloneLoaderTellsAnotherSerial",
            "port=,loaderserial=BOOT",
            nullptr,
            {},
            0,
            {"The only barcode device present came back as its loader, which tells another "
             "serial number or none: /dev/hidraw-sim0-1 (serial BOOT, USB port not told)"}},
        IdentityCase{
            "AloneLoaderTellsNoSerial",
            "port=,loaderserial=",
            nullptr,
            {},
            0,
            {"The only barcode device present came back as its loader, which tells another "
             "serial number or none: /dev/hidraw-sim0-1 (serial not told, USB port not told)"}},
        IdentityCase{
            "AlonePortKnownLoaderTellsAnotherSerial", "loaderserial=BOOT", nullptr, {}, 0, {}},
        // Cheap devices share one serial; the other is in its loader all along.
        IdentityCase{"SameSerialDifferentPorts",
                     "serial=0001",
                     "serial=0001",
                     sim::Mode::kLoader,
                     0,
                     {"2 barcode devices are present; working on /dev/hidraw-sim0 (serial 0001, "
                      "USB port 1-1)"}},
        IdentityCase{"UniqueSerialsNoPorts",
                     "port=,loaderserial=SIM0001",
                     "port=",
                     sim::Mode::kLoader,
                     0,
                     {}},
        IdentityCase{"SameSerialNoPortsRefused",
                     "port=,serial=0001",
                     "port=,serial=0001",
                     sim::Mode::kLoader,
                     -1,
                     {"2 barcode devices are present, and the one found cannot be told apart "
                      "from the others once it restarts into its loader (the system tells no "
                      "USB port, and its serial number is missing or not its own). Nothing was "
                      "sent to any of them.",
                      "  /dev/hidraw-sim1 (serial 0001, USB port not told)",
                      "Unplug the other devices and start again, or name one by a path that "
                      "cannot change."}},
        IdentityCase{"NoSerialNoPortRefused",
                     "port=,serial=",
                     "port=,serial=",
                     sim::Mode::kApplication,
                     -1,
                     {"  /dev/hidraw-sim0 (serial not told, USB port not told)"}},
        // A device in its loader needs no restart: its path is enough, whoever else is there.
        IdentityCase{"InItsLoaderNeedsNoFollowing",
                     "port=,serial=0001",
                     "port=,serial=0001",
                     sim::Mode::kApplication,
                     0,
                     {},
                     sim::Mode::kLoader}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A request to stop (Ctrl+C, the window closing) honoured at the next frame boundary, in each
// phase of a job: what the device holds afterwards and what the log says of it.
struct StopCase {
  const char* name;
  sim::Mode mode;
  bool erase_job;       // the Delete Data job instead of a load
  const char* trigger;  // a log text, or "*progress" for the second percentage: the
                        // request is made when it is told
  int at_pause;         // or at this pause of the loader wait (0: none)
  bool honoured;        // false: the job was past its last boundary and ends as ever
  const char* last;     // the last log text
  // The deciding field: "unchanged" in the log has to go with 0, and "no complete list" with 1.
  int flash;            // 0 blank, 1 part of the list, 2 the whole list
  long reports;         // frames the device got; -1: some
};

// An operator that makes the stop request when a given text is told.
class StoppingOperator : public RecordingOperator {
 public:
  StoppingOperator(StopRequest& stop, std::string trigger)
      : stop_(stop), trigger_(std::move(trigger)) {}
  void AppendLog(std::string_view text) override {
    // Recorded before the request is made, so the triggering text is in the log like any other.
    RecordingOperator::AppendLog(text);
    if (text == trigger_) stop_.requested = true;
  }
  void SetProgress(int percent) override {
    RecordingOperator::SetProgress(percent);
    // The second percentage is told once the first chunk is through, so the sector is already
    // erased and the list incomplete when the stop is seen.
    if (trigger_ == "*progress" && progress.size() == 2) stop_.requested = true;
  }

 private:
  StopRequest& stop_;
  std::string trigger_;
};

class Stopping : public ::testing::TestWithParam<StopCase> {};

// Works for both jobs and compares three accounts of the same stop: the worker's result, the last
// log line and the flash itself. A stop that comes too late must leave an ordinary success.
TEST_P(Stopping, EndsAtAFrameBoundaryAndTellsWhatTheDeviceHolds) {
  const StopCase& c = GetParam();
  TempDir dir;
  Harness h(c.mode);
  StoppingOperator op(h.state.stop, c.trigger);
  // Sixty barcodes: two sectors of flash.
  std::string list = "Barcode\tName\n";
  // The numbers are distinct and rise by 7919 from 4000000000000, and the long names push the list
  // beyond one sector.
  for (int i = 0; i < 60; ++i) {
    list += std::to_string(4000000000000LL + i * 7919) + "\tArticle number " + std::to_string(i) +
            " with a longer name\n";
  }
  op.path = dir.Write("list.txt", list);
  int pauses = 0;
  const Pause pause = [&](int) {
    // The count is raised before it is compared, so the first pause is 1 and a row with 0 makes no
    // request here.
    if (++pauses == c.at_pause) h.state.stop.requested = true;
    // Sleeps 5 ms whatever length was asked for, which keeps the wait short while still letting
    // real time pass for the simulated device.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const bool done =
      c.erase_job ? DeleteDataWorker(h.state, op, pause) : LoadFileWorker(h.state, op, pause);
  EXPECT_EQ(done, !c.honoured);
  // The flag tells a stop that took effect from one that was requested too late, as in the row
  // after the last chunk.
  EXPECT_EQ(h.state.stop.honoured.load(), c.honoured);
  EXPECT_EQ(op.log.back(), c.last);
  EXPECT_EQ(op.lamps.back(), c.honoured ? Lamp::Failure : Lamp::Success);
  const auto flash = h.bus.flash();
  // One sector is enough to tell blank from written, since a load writes from the start of the
  // list's area.
  const auto region = std::span(flash).subspan(FlashBase, 4096);
  const bool blank = std::all_of(region.begin(), region.end(), [](auto b) { return b == 0xFF; });
  // The erase job builds no image: nothing to hold whole.
  const auto data = h.state.image->DataRegion();
  // The size is checked first, so the comparison cannot run past the end of the flash.
  const bool whole = !c.erase_job && data.size() <= flash.size() - FlashBase &&
                     std::equal(data.begin(), data.end(), flash.begin() + FlashBase);
  // Blank is decided first, then whole; anything else counts as part of a list.
  EXPECT_EQ(blank ? 0 : whole ? 2 : 1, c.flash);
  if (c.reports >= 0) {
    EXPECT_EQ(h.bus.reports_from_host(), c.reports);
  }
  EXPECT_EQ(h.bus.open_handles(), 0);
}

// Expected as long as no erase frame has gone out, even when the text commands have already
// restarted the device.
const char* const kUnchanged =
    "Stopped on request before anything was erased: the stored list is unchanged.";
// Expected once the erase is done: the old list is gone and the new one unfinished, so the user is
// told to load again.
const char* const kIncomplete =
    "Stopped on request after the device's data was erased: it holds no complete list now. Run "
    "the load again.";

// The rows move the stop along the job. At pause 3 both text commands are out, hence 2 frames and
// a blank flash. During writing the count is left open. After "Loading completed" no boundary is
// left at which to stop, so the list is whole and the job ends as usual.
INSTANTIATE_TEST_SUITE_P(
    Workflows, Stopping,
    ::testing::Values(
        StopCase{"BeforeTheTextCommands", sim::Mode::kApplication, false, "Start loading!", 0, true,
                 kUnchanged, 0, 0},
        StopCase{"WhileWaitingForTheLoader", sim::Mode::kApplication, false, "", 3, true,
                 kUnchanged, 0, 2},
        StopCase{"BeforeTheFirstErase", sim::Mode::kLoader, false, "Start loading!", 0, true,
                 kUnchanged, 0, 0},
        StopCase{"WhileWriting", sim::Mode::kLoader, false, "*progress", 0, true, kIncomplete, 1,
                 -1},
        StopCase{"AfterTheLastChunk", sim::Mode::kLoader, false, "Loading completed", 0, false,
                 "Please double-click the button to exit loading mode\xA3\xA1\xA3\xA1", 2, -1},
        StopCase{"EraseBeforeItsFrame", sim::Mode::kLoader, true, "Looking for equipment...", 0,
                 true, kUnchanged, 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A write the link gave up on is still held by the system when the job ends; the backend
// that goes away (the CLI's, as its command returns) waits for it to end and close its device.
TEST(Jobs, ABackendGoingAwayWaitsForTheWriteItGaveUpOn) {
  TempDir dir;
  sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader, "stall@2");
  // Longer than the shortened link limits, so the job gives up and returns while the simulated
  // system still holds the write.
  settings.stall_time = std::chrono::milliseconds(800);
  sim::SimBus bus(settings);
  {
    sim::SimBackend backend(bus);
    AppState state(backend);
    state.link.limits = Harness::kShortLimits;
    RecordingOperator op;
    op.path = WriteList(dir);
    EXPECT_FALSE(LoadFileWorker(state, op));
    EXPECT_EQ(bus.open_handles(), 1);  // the stalled write still holds the device
  }
  // Checked without polling: leaving the block destroyed the backend, and its destructor must have
  // waited until the stalled write ended and its handle closed.
  EXPECT_EQ(bus.open_handles(), 0);
}

// One way for the delete job to fail, with the same kind of fault words as the load failures.
struct EraseFailureCase {
  const char* name;
  std::optional<sim::Mode> mode;
  const char* faults;
  std::vector<std::string> tail;  // the last log texts
  // Empty when the job fails before it has a device open, and "0%" alone when the erase itself
  // fails; 100% must not appear.
  std::vector<std::string> progress;
  long frames;  // frames the device got in all: none after the failure, no closing command
};

class EraseFailures : public ::testing::TestWithParam<EraseFailureCase> {};

// The counterpart of LoadFailures for the delete job. No row stalls a write, so the handles can be
// checked at once instead of being polled for.
TEST_P(EraseFailures, EndRedWithTheReasonAndNothingLeftOpen) {
  const EraseFailureCase& c = GetParam();
  Harness h(c.mode, c.faults);
  EXPECT_FALSE(DeleteDataWorker(h.state, h.op));
  ASSERT_GE(h.op.log.size(), c.tail.size());
  EXPECT_EQ(Without(h.op.log, h.op.log.size() - c.tail.size()), c.tail);
  EXPECT_EQ(h.op.progress, c.progress);
  EXPECT_EQ(h.op.lamps, (std::vector<Lamp>{Lamp::Busy, Lamp::Failure}));
  EXPECT_EQ(h.op.events.back(), "enable: delete");
  EXPECT_EQ(h.bus.reports_from_host(), c.frames);
  EXPECT_EQ(h.bus.open_handles(), 0);
}

// A loader needs no text commands, so frame 1 is the erase. A missing reply and a refused frame
// are told with different texts, which the second and third rows keep apart.
INSTANTIATE_TEST_SUITE_P(
    Workflows, EraseFailures,
    ::testing::Values(
        EraseFailureCase{
            "NoDevice", std::nullopt, "", {"Looking for equipment...", "Undetected device"}, {}, 0},
        EraseFailureCase{"EraseUnanswered",
                         sim::Mode::kLoader,
                         "noreply@1",
                         {"Eradicating data...", "SPIE Check failure!"},
                         {"0%"},
                         1},
        EraseFailureCase{"EraseRefused",
                         sim::Mode::kLoader,
                         "refuse@1",
                         {"Eradicating data...", "Erase Load failure!"},
                         {"0%"},
                         1},
        // The first open is the discovery's; the second is the erase's own.
        EraseFailureCase{"PathDoesNotOpen",
                         sim::Mode::kLoader,
                         "noopen@2",
                         {"Looking for equipment...", "Undetected device", testing::kSimCannotOpen},
                         {},
                         0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What one download showed and sent. The first two lists run in parallel: entry i of the second is
// the frame count at the moment text i was set.
struct LabelRun {
  std::vector<std::string> texts;
  std::vector<long> frames_at;  // frames the device had got when each text was set
  std::vector<sim::Report> frames;
  DownloadResult result;
};

// Downloads a patterned image of the given length to a device in its loader, calling the download
// step directly, so no list is read and no job log is involved. It also checks the flash against
// the image, so each label test covers the data as well.
LabelRun Download(std::uint32_t length) {
  Harness h(sim::Mode::kLoader);
  LinkSession session{h.state.link, h.state.buffers, h.op};
  LabelRun run;
  // Installed before the download so that the first text is counted too; it refers to locals,
  // which live until the download has returned.
  h.op.on_progress = [&](std::string_view) { run.frames_at.push_back(h.bus.reports_from_host()); };
  const auto image = sim::PatternedImage(length);
  run.result = DownloadImage(session, *image);
  run.texts = h.op.progress;
  run.frames = h.frames();
  const auto flash = h.bus.flash();
  EXPECT_TRUE(
      std::equal(image->DataRegion().begin(), image->DataRegion().end(), flash.begin() + 0x120000));
  return run;
}

// Both ends are included: 0 to 79 gives 80 texts.
std::vector<std::string> Percentages(int from, int to) {
  std::vector<std::string> texts;
  for (int p = from; p <= to; ++p) texts.push_back(std::to_string(p) + "%");
  return texts;
}

// Takes the first list by value and extends that copy, so the caller's list is left alone.
std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A chunk holds up to 52 bytes, so 4096 bytes make 78 full chunks and one of 40, 79 in all. The
// label rises by one per chunk to 79% and then jumps to 100% at the end. The frames are one erase,
// 79 pairs and the close, 160 together.
TEST(DownloadLabel, OneSectorMovesWithEveryChunk) {
  const LabelRun run = Download(4096);
  EXPECT_EQ(run.result, DownloadResult::DownloadDone);
  EXPECT_EQ(run.texts, Cat(Percentages(0, 79), {"100%"}));
  EXPECT_EQ(run.frames.size(), 1u + 2 * 79 + 1);
}

// Byte 4097 opens a second sector, which costs another erase and one more chunk, so the label
// reaches 80% before the jump.
TEST(DownloadLabel, OneByteMoreTakesASecondSectorWithOneChunk) {
  const LabelRun run = Download(4097);
  EXPECT_EQ(run.texts, Cat(Percentages(0, 80), {"100%"}));
  ASSERT_EQ(run.frames.size(), 1u + 2 * 79 + 1 + 2 + 1);
  // The last three frames are write, read-back and close. Byte 2 is 4 plus the number of data
  // bytes, here 5, and the address is 0x00121000, the start of the second sector.
  const sim::Report& write = run.frames[run.frames.size() - 3];
  EXPECT_EQ(std::vector<std::uint8_t>(write.begin() + 1, write.begin() + 7),
            (std::vector<std::uint8_t>{0x48, 0x05, 0x00, 0x12, 0x10, 0x00}));
}

// A body that exactly fills its chunk is followed by an empty one: 52 bytes take two chunks, and
// the label counts both. The rule is the body's length divided by 52, rounded down, plus one.
TEST(DownloadLabel, FiftyTwoBytesEndWithAnEmptyChunk) {
  const LabelRun run = Download(52);
  EXPECT_EQ(run.texts, (std::vector<std::string>{"0%", "1%", "2%", "100%"}));
  ASSERT_EQ(run.frames.size(), 1u + 4 + 1);
  // Frame 0 is the erase, 1 and 2 the full chunk, 3 and 4 the empty one. The empty write has 4 in
  // byte 2, for no data, and address 0x00120034, which is 52 bytes into the sector.
  const sim::Report& empty_write = run.frames[3];
  EXPECT_EQ(std::vector<std::uint8_t>(empty_write.begin() + 1, empty_write.begin() + 7),
            (std::vector<std::uint8_t>{0x48, 0x04, 0x00, 0x12, 0x00, 0x34}));
  EXPECT_EQ(run.frames[4][7], 0);  // the read-back of no bytes
}

// Two full sectors make 2 x 79 = 158 chunks, more than the label has steps, so it reaches 100%
// while frames are still to come and has to stay there.
TEST(DownloadLabel, TwoSectorsReach100BeforeTheEnd) {
  const LabelRun run = Download(8192);
  const auto first = std::find(run.texts.begin(), run.texts.end(), "100%");
  // The position found is also used as an index into the frame counts, so a missing 100% has to
  // end the test here.
  ASSERT_NE(first, run.texts.end());
  // Chunk 154 of 158: two erases and 154 chunks of two frames each.
  EXPECT_EQ(run.frames_at[static_cast<std::size_t>(first - run.texts.begin())], 2 + 2 * 154);
  EXPECT_TRUE(std::all_of(first, run.texts.end(), [](const auto& t) { return t == "100%"; }));
  EXPECT_EQ(run.frames.size(), 2u + 2 * 158 + 1);
}

TEST(DownloadLabel, AnImageWithoutBarcodesMovesWithEveryChunk) {
  // 1280 bytes of index: 25 chunks, the last of 32 bytes.
  const LabelRun run = Download(1280);
  // 24 chunks of 52 bytes are 1248, and the remaining 32 make the 25th, which gives 0% to 25%
  // before the jump.
  EXPECT_EQ(run.texts, Cat(Percentages(0, 25), {"100%"}));
  EXPECT_EQ(run.frames.size(), 1u + 2 * 25 + 1);
}

// With nothing to write there is no erase either, so an empty image leaves the stored data alone;
// the single frame sent is the close, and the label goes straight from 0% to 100%.
TEST(DownloadLabel, NoBodyOnlyClosesTheLoader) {
  const LabelRun run = Download(0);
  EXPECT_EQ(run.result, DownloadResult::DownloadDone);
  EXPECT_EQ(run.texts, (std::vector<std::string>{"0%", "100%"}));
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0][1], 0x4A);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Every text of the program's own that a job tells is found in the window's catalogue, with
// what varies in its places; the device protocol's texts are not.
TEST(JobTexts, EveryOwnTextIsCataloguedWithItsValues) {
  using namespace messages;
  // Pairs a complete text, as a job would tell it, with the variable parts expected back in the
  // order they stand in the text. Values are compared as strings, so the number format counts too,
  // such as the capital hex digits in 0xF61D1DF7.
  const struct {
    std::string text;
    std::vector<std::string> values;
  } own[] = {
      {kComparingFirst, {}},
      {kHoldsAnotherList, {}},
      {kWaitingForTurn, {}},
      {kUnsureWhichCameBack, {}},
      {kBackUnrestarted, {}},
      {kLoaderTakenElsewhere, {}},
      {LoaderNotKept("Permission denied"), {"Permission denied"}},
      {kLoaderNeverCame, {}},
      {kStoppedUnchanged, {}},
      {kStoppedIncomplete, {}},
      {kStoppedReading, {}},
      {kJobBusy, {}},
      {kFixedPartOnly, {}},
      {kReadsAgree, {}},
      {kHowToChooseOne, {}},
      {"3" + std::string(kSeveralDevices) + "SIM0002 at 1-2", {"3", "SIM0002 at 1-2"}},
      {"2" + std::string(kIndistinctDevices), {"2"}},
      {kTakingLoader + std::string("SIM0009"), {"SIM0009"}},
      {kTakingLoaderAmong + std::string("none"), {"none"}},
      {WaitingForLoader(50), {"50"}},
      {ReadsDiffer(0x120010), {"0x120010"}},
      {DeviceHoldsList(36, 4237, 0xF61D1DF7), {"36", "4237", "0xF61D1DF7"}},
      {AlreadyHoldsList(36, 4237, 0xF61D1DF7), {"36", "4237", "0xF61D1DF7"}},
      {RestWrittenWhole(4), {"4"}},
      {SectorsWritten(12, 187), {"12", "187"}},
      {ListFileChanged("ab12"), {"ab12"}},
      {DeviceDiffers(0x1208E2, PlaceRecord(5, "4010433218190"), 1, 82),
       {"0x1208E2", PlaceRecord(5, "4010433218190"), "1", "82"}},
      {PlaceRecord(5, "4010433218190"), {"5", "4010433218190"}},
      {PlaceIndexEntry(5, "4010433218190"), {"5", "4010433218190"}},
      {PlaceGroupSlot(7), {"7"}},
      {kPlaceReserved, {}},
      {kPlaceGroupSize, {}},
      {kPlaceAfterGroupIndex, {}},
      {kPlaceEntryTable, {}},
      {kPlaceAfterData, {}},
  };
  for (const auto& c : own) {
    SCOPED_TRACE(c.text);
    const auto found = RecogniseOwnText(c.text);
    // Asserted because the next line reads through the optional; a text missing from the catalogue
    // ends the loop here, with the trace naming it.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->values, c.values);
  }
  // Texts of the device protocol must not be recognised, nor must one with words added after it.
  for (const char* device : {kStartLoading, kComplete, kLeaveLoadingMode, kUndetectedDevice,
                             kFinishLoadingCheckFailure, "Start loading! and more"}) {
    EXPECT_FALSE(RecogniseOwnText(device).has_value()) << device;
  }
}

}  // namespace
}  // namespace quorvane

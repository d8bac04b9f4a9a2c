/*
 * Runs the frame operations and text commands against a simulated device and compares results,
 * recorded messages and the bus's own counts. A test builds a SimulatedDevice from settings, where
 * words such as noreply@2 or refuse@1 choose a fault and the host report it strikes. Frame
 * operations take a handle the test has opened, while QueryDirect and SendTextCommand are called
 * without one and must leave none open. Messages collect in op.events, with log: and box: telling
 * the two channels apart. Time limits sit in the link and are shortened before the operation they
 * govern.
 */
#include "device/frame_operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sim_fixture.h"

namespace quorvane {
namespace {

using testing::DeviceSettings;
using testing::Shaped;
using testing::SimulatedDevice;
using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so 199.9 ms counts as 199 and a lower bound of 200 is met only once
// the full limit has passed.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(FrameOperations, EraseWriteReadBackAndFinishInTheLoader) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kLoader));
  DeviceHandle device = sim.Open();
  ASSERT_TRUE(device.valid());
  std::vector<std::uint8_t> data(52);
  // Multiples of 7 cut to a byte: index 36 gives 252, index 37 gives 259 - 256 = 3. As 7 is odd,
  // no value repeats within the 52 bytes, so a shifted or swapped byte would be noticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> back(52, 0xAA);
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kOk);
  EXPECT_EQ(WriteChunk(sim.session, device, 52, 0x120000, data.data()), FrameStatus::kOk);
  EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, back.data()), FrameStatus::kOk);
  EXPECT_EQ(back, data);
  EXPECT_EQ(FinishLoading(sim.session, device), FrameStatus::kOk);
  EXPECT_TRUE(sim.op.events.empty());
  const auto flash = sim.bus.flash();
  // Looks at the simulated flash itself. Write and read could agree with each other at a wrong
  // address; this shows that the bytes lie at 0x120000.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 0x120000));
  device.Close();
  sim.link.CloseDeviceHandles();
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

// However the device's vendor collection is shaped, frames go through: answers under another
// report ID, keyboard reports in between, reports longer than the buffers (sent in full, the
// rest zero). The lengths come from the report descriptor.
TEST(FrameOperations, TheVendorCollectionsOwnReportsAreUsed) {
  const struct {
    const char* words;
    std::size_t length;
  } shapes[] = {{"", 64},
                {"keyboard", 64},
                {"reportid=193", 64},
                {"reportid=193,keyboard", 64},
                {"reportlen=129", 129},
                {"reportlen=129,reportid=7,keyboard", 129}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.words);
    SimulatedDevice sim(DeviceSettings(sim::Mode::kLoader, shape.words));
    DeviceHandle device = sim.Open();
    ASSERT_TRUE(device.valid());
    // Makes sure the lengths come from the descriptor; a built-in default of 64 would pass four of
    // the six rows unnoticed.
    EXPECT_TRUE(sim.link.discovered().caps.from_descriptor);
    EXPECT_EQ(sim.link.discovered().caps.output_report_length, shape.length);
    EXPECT_EQ(sim.link.discovered().caps.input_report_length, shape.length);
    std::vector<std::uint8_t> data(52, 0x5A), back(52, 0);
    EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kOk);
    EXPECT_EQ(WriteChunk(sim.session, device, 52, 0x120000, data.data()), FrameStatus::kOk);
    EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, back.data()), FrameStatus::kOk);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(sim.op.events.empty());
    // One report for each of the erase, the write and the read, in full length: with reportlen=129
    // that is {129, 129, 129}, although the chunk carries only 52 bytes.
    EXPECT_EQ(sim.bus.write_lengths(), std::vector<std::size_t>(3, shape.length));
    EXPECT_EQ(sim.bus.nonzero_tails(), 0);
    for (const sim::Report& frame : sim.bus.host_reports()) EXPECT_EQ(frame[0], 0xBA);
  }
}

// One frame operation, tried on an open device.
using FrameOperation = FrameStatus (*)(LinkSession&, DeviceHandle&);

FrameStatus EraseNext(LinkSession& s, DeviceHandle& d) {
  return EraseSector(s, d, 0x121000);
}
FrameStatus WriteOne(LinkSession& s, DeviceHandle& d) {
  const std::uint8_t data[52] = {};
  return WriteChunk(s, d, 52, 0x120000, data);
}
FrameStatus ReadOne(LinkSession& s, DeviceHandle& d) {
  std::uint8_t data[52] = {};
  return ReadChunk(s, d, 52, 0x120000, data);
}
FrameStatus FinishLoaded(LinkSession& s, DeviceHandle& d) {
  return FinishLoading(s, d);
}
FrameStatus FinishDirectly(LinkSession& s, DeviceHandle& d) {
  return FinishDirect(s, d, 1);
}

struct FailureCase {
  const char* name;
  FrameOperation operation;
  const char* fault;  // on the second report: the first is the erase that opens each case
  // Exact texts in order. The status is kFailed for a refusal and a missing reply alike, so these
  // are what tells the two apart.
  std::vector<std::string> events;
};

using testing::PrintTo;

class FrameFailures : public ::testing::TestWithParam<FailureCase> {};

// Each operation is tried after one erase that goes through; the fault hits its frame.
TEST_P(FrameFailures, TellTheirOwnTextOnTheirChannel) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kLoader, GetParam().fault));
  DeviceHandle device = sim.Open();
  // Must go through as exactly one report, or a fault set for @2 would strike the wrong frame.
  ASSERT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kOk);
  EXPECT_EQ(GetParam().operation(sim.session, device), FrameStatus::kFailed);
  EXPECT_EQ(sim.op.events, GetParam().events);
  EXPECT_EQ(sim.bus.reports_from_host(), 2);  // no read follows a failed write, nothing after
  // A failed operation invalidates the handle it was given, so a caller cannot go on with the next
  // frame on it.
  EXPECT_FALSE(device.valid());
  sim.link.CloseDeviceHandles();
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

// A missing reply ends in a Check failure, a refused report in a Load failure. Erase, write and
// read tell the log, the two finish operations a box. Texts are compared to the letter:
// FinishLoading has two spaces after box: and FinishDirect one, and the names SPIE, SPIW and SPIR
// appear only for missing replies.
INSTANTIATE_TEST_SUITE_P(
    FrameOperations, FrameFailures,
    ::testing::Values(
        FailureCase{"EraseNoReply", EraseNext, "noreply@2", {"log: SPIE Check failure!"}},
        FailureCase{"EraseRefused", EraseNext, "refuse@2", {"log: Erase Load failure!"}},
        FailureCase{"WriteNoReply", WriteOne, "noreply@2", {"log: SPIW Check failure!"}},
        FailureCase{"WriteRefused", WriteOne, "refuse@2", {"log: WRITE Load failure!"}},
        FailureCase{"ReadNoReply", ReadOne, "noreply@2", {"log: SPIR Check failure!"}},
        FailureCase{"ReadRefused", ReadOne, "refuse@2", {"log: SPI Load failure!"}},
        FailureCase{"FinishLoadingNoReply", FinishLoaded, "noreply@2", {"box:  Check failure!"}},
        FailureCase{"FinishLoadingRefused", FinishLoaded, "refuse@2", {"box:  Load failure!"}},
        FailureCase{"FinishDirectNoReply", FinishDirectly, "noreply@2", {"box: Check failure!"}},
        FailureCase{"FinishDirectRefused", FinishDirectly, "refuse@2", {"box: Load failure!"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FrameOperations, ReadChunkOfAFailedReadLeavesTheTargetAlone) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kLoader, "noreply@1"));
  DeviceHandle device = sim.Open();
  std::vector<std::uint8_t> target(52, 0xAA);
  EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, target.data()), FrameStatus::kFailed);
  // The reply has to be checked before anything is copied to the caller's buffer; a failed read
  // leaves the old 0xAA bytes.
  EXPECT_EQ(target, std::vector<std::uint8_t>(52, 0xAA));
}

// The reply must be picked out from the keyboard reports in between; a read that took whatever
// arrives first could mistake one of them for the reply.
TEST(FrameOperations, ReportsOfTheOtherCollectionArePassedOver) {
  sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader);
  settings.keyboard_reports = true;
  SimulatedDevice sim(settings);
  DeviceHandle device = sim.Open();
  std::uint8_t data[4] = {1, 2, 3, 4};
  std::uint8_t back[4] = {};
  ASSERT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kOk);
  ASSERT_EQ(WriteChunk(sim.session, device, 4, 0x120000, data), FrameStatus::kOk);
  ASSERT_EQ(ReadChunk(sim.session, device, 4, 0x120000, back), FrameStatus::kOk);
  EXPECT_TRUE(std::equal(data, data + 4, back));
}

TEST(FrameOperations, TheLinksLimitsAreTheDevicesOwn) {
  const TransferLimits limits;
  EXPECT_EQ(limits.write_ms, 4000);
  EXPECT_EQ(limits.read_ms, 1000);
  EXPECT_EQ(limits.blocking_ms, 4000);
}

// The limits are shortened here; a busy machine may be late, never early.
TEST(FrameOperations, AReadEndsAtItsLimit) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kLoader, "noreply@1"));
  // An erase ends by waiting for its reply, so the read limit bounds it. With no reply coming, the
  // call must last at least these 200 ms and, allowing for a slow machine, less than 2000.
  sim.link.limits.read_ms = 200;
  DeviceHandle device = sim.Open();
  const auto start = Clock::now();
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kFailed);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 200);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(sim.op.events, std::vector<std::string>{"log: SPIE Check failure!"});
}

TEST(FrameOperations, AWriteEndsAtItsLimitAndTheHandleIsClosedWhenTheSystemLetsGo) {
  sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader, "stall@1");
  // Must be longer than write_ms: the call gives up at 300 ms while the system's write goes on
  // until 1500 ms, which leaves a span in which the handle is still busy.
  settings.stall_time = std::chrono::milliseconds(1500);
  SimulatedDevice sim(settings);
  sim.link.limits.write_ms = 300;
  DeviceHandle device = sim.Open();
  ASSERT_TRUE(sim.link.HoldsLoaderHandle());
  const auto start = Clock::now();
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::kFailed);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 300);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(sim.op.events,
            (std::vector<std::string>{"box: Out timeout!", "log: Erase Load failure!"}));
  EXPECT_FALSE(sim.link.HoldsLoaderHandle());
  EXPECT_EQ(sim.bus.reports_from_host(), 1);
  // The stalled write still holds the device; it is closed once the system lets it go.
  if (ElapsedMs(start) < 1000) {
    EXPECT_EQ(sim.bus.open_handles(), 1);
  }
  EXPECT_TRUE(testing::PollUntil([&] { return sim.bus.open_handles() == 0; }));
}

struct QueryCase {
  const char* name;
  sim::BusSettings settings;
  const char* fault;
  DirectAnswer::Kind kind;
  // Has to be read together with kind: a device that declines is kAnswered with 0, while kNoAnswer
  // and kNotOpened carry 0 as well.
  int value;
  std::vector<std::string> events;
};

class Query : public ::testing::TestWithParam<QueryCase> {};

TEST_P(Query, AnswersWithTheDevicesByte) {
  SimulatedDevice sim(Shaped(GetParam().settings, GetParam().fault));
  sim.link.FindDevice();
  // Without a mode FindDevice has no device to give, so the link is handed a path; QueryDirect
  // then gets as far as opening it and fails there.
  if (GetParam().settings.mode == std::nullopt) sim.link.AssumePath(sim::SimBus::kPath);
  const DirectAnswer answer = QueryDirect(sim.session);
  EXPECT_EQ(answer.kind, GetParam().kind);
  EXPECT_EQ(answer.value, GetParam().value);
  EXPECT_EQ(sim.op.events, GetParam().events);
  // QueryDirect opens a handle of its own and must have closed it on each way out, answered or
  // not.
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

// A missing reply records no event. Only the failed opening is logged, first as a device that does
// not exist and then with the simulator's text for it.
INSTANTIATE_TEST_SUITE_P(FrameOperations, Query,
                         ::testing::Values(QueryCase{"Accepts",
                                                     DeviceSettings(sim::Mode::kDirect),
                                                     "",
                                                     DirectAnswer::Kind::kAnswered,
                                                     1,
                                                     {}},
                                           QueryCase{"Declines",
                                                     DeviceSettings(sim::Mode::kDirect),
                                                     "answer=0",
                                                     DirectAnswer::Kind::kAnswered,
                                                     0,
                                                     {}},
                                           QueryCase{"NoReply",
                                                     DeviceSettings(sim::Mode::kDirect),
                                                     "noreply@1",
                                                     DirectAnswer::Kind::kNoAnswer,
                                                     0,
                                                     {}},
                                           QueryCase{"Unopenable",
                                                     DeviceSettings(std::nullopt),
                                                     "",
                                                     DirectAnswer::Kind::kNotOpened,
                                                     0,
                                                     {"log: Device does not exist",
                                                      "log: " + testing::kSimCannotOpen}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SendTextCommand, BothCommandsSwitchTheApplicationToItsLoader) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kApplication));
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), TextCommandResult::kSent);
  EXPECT_EQ(SendTextCommand(sim.session, "%%HimeVlbhWQ"), TextCommandResult::kSent);
  EXPECT_TRUE(sim.op.events.empty());
  EXPECT_EQ(sim.bus.open_handles(), 0);
  // The restart need not be over when the second call returns, so FindDevice is polled until it
  // reports the loader.
  EXPECT_TRUE(
      testing::PollUntil([&] { return sim.link.FindDevice() == DiscoveryResult::FoundLoader; }));
}

TEST(SendTextCommand, NotSentUnlessTheApplicationTakesIt) {
  {
    SimulatedDevice loader(DeviceSettings(sim::Mode::kLoader));
    EXPECT_EQ(SendTextCommand(loader.session, "%%MtfbyMog"), TextCommandResult::kNotSent);
    EXPECT_TRUE(loader.op.events.empty());
    EXPECT_EQ(loader.bus.open_handles(), 0);
  }
  {
    // A refused report shows a box, whereas the loader above is turned down without a word. The
    // handle is closed in both cases.
    SimulatedDevice refused(DeviceSettings(sim::Mode::kApplication, "refuse@1"));
    EXPECT_EQ(SendTextCommand(refused.session, "%%MtfbyMog"), TextCommandResult::kNotSent);
    EXPECT_EQ(refused.op.events, std::vector<std::string>{"box: The device is not connected."});
    EXPECT_EQ(refused.bus.open_handles(), 0);
  }
}

// A text that went out counts as sent whatever became of its reply: a reply that does not come
// in time is told in a box with the system's words, and the loader's poll decides.
TEST(SendTextCommand, AMissingReplyIsToldButTheTextCountsAsSent) {
  SimulatedDevice sim(DeviceSettings(sim::Mode::kApplication, "noreply@1"));
  sim.link.limits.blocking_ms = 300;
  const auto start = Clock::now();
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), TextCommandResult::kSent);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 300);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(sim.op.events, std::vector<std::string>{"box: " + TimedOutText()});
#ifdef __linux__
  // The wording comes from the system, so the literal text is checked on Linux alone; elsewhere
  // the box is compared with TimedOutText() only.
  EXPECT_EQ(TimedOutText(), "Connection timed out");
#endif
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

// A device that restarts into its loader as it takes the second text, without replying: its
// node goes away under the read, which is not a failure and tells nothing.
TEST(SendTextCommand, ADeviceThatRestartsWithoutReplyingSwitchesQuietly) {
  // Faults count reports over the simulator's life, not per call: the first text is report 1 and
  // gets its reply, the second is report 2 and does not.
  SimulatedDevice sim(DeviceSettings(sim::Mode::kApplication, "noreply@2"));
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), TextCommandResult::kSent);
  const auto start = Clock::now();
  EXPECT_EQ(SendTextCommand(sim.session, "%%HimeVlbhWQ"), TextCommandResult::kSent);
  EXPECT_LT(ElapsedMs(start), 3000);  // well before the 4 s limit: the node went away
  EXPECT_TRUE(sim.op.events.empty());
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

}  // namespace
}  // namespace quorvane

#include "device/frame_operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sim_fixture.h"

namespace quorvane {
namespace {

using testing::SimulatedDevice;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(FrameOperations, EraseWriteReadBackAndFinishInTheLoader) {
  SimulatedDevice sim(SimulatedDevice::Mode(sim::Mode::kLoader));
  DeviceHandle device = sim.Open();
  ASSERT_TRUE(device.valid());
  std::vector<std::uint8_t> data(52);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> back(52, 0xAA);
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Ok);
  EXPECT_EQ(WriteChunk(sim.session, device, 52, 0x120000, data.data()), FrameStatus::Ok);
  EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, back.data()), FrameStatus::Ok);
  EXPECT_EQ(back, data);
  EXPECT_EQ(FinishLoading(sim.session, device), FrameStatus::Ok);
  EXPECT_TRUE(sim.op.events.empty());
  const auto flash = sim.bus.flash();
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
    SimulatedDevice sim(SimulatedDevice::Mode(sim::Mode::kLoader), shape.words);
    DeviceHandle device = sim.Open();
    ASSERT_TRUE(device.valid());
    EXPECT_TRUE(sim.link.Caps.from_descriptor);
    EXPECT_EQ(sim.link.Caps.output_report_length, shape.length);
    EXPECT_EQ(sim.link.Caps.input_report_length, shape.length);
    std::vector<std::uint8_t> data(52, 0x5A), back(52, 0);
    EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Ok);
    EXPECT_EQ(WriteChunk(sim.session, device, 52, 0x120000, data.data()), FrameStatus::Ok);
    EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, back.data()), FrameStatus::Ok);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(sim.op.events.empty());
    EXPECT_EQ(sim.bus.write_lengths(), std::vector<std::size_t>(3, shape.length));
    EXPECT_EQ(sim.bus.nonzero_tails(), 0);
    for (const sim::Report& frame : sim.bus.host_reports()) EXPECT_EQ(frame[0], 0xBA);
  }
}

struct FailureCase {
  const char* name;
  const char* fault;  // on the second report: the first is the erase that opens each case
  std::vector<std::string> events;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameFailures : public ::testing::TestWithParam<FailureCase> {};

// Each operation is tried after one erase that goes through; the fault hits its frame.
TEST_P(FrameFailures, TellTheirOwnTextOnTheirChannel) {
  const std::string name = GetParam().name;
  SimulatedDevice sim(SimulatedDevice::Mode(sim::Mode::kLoader), GetParam().fault);
  DeviceHandle device = sim.Open();
  ASSERT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Ok);
  std::uint8_t data[52] = {};
  FrameStatus status = FrameStatus::Ok;
  if (name.starts_with("Erase")) status = EraseSector(sim.session, device, 0x121000);
  if (name.starts_with("Write")) status = WriteChunk(sim.session, device, 52, 0x120000, data);
  if (name.starts_with("Read")) status = ReadChunk(sim.session, device, 52, 0x120000, data);
  if (name.starts_with("FinishLoading")) status = FinishLoading(sim.session, device);
  if (name.starts_with("FinishDirect")) status = FinishDirect(sim.session, device, 1);
  EXPECT_EQ(status, FrameStatus::Failed);
  EXPECT_EQ(sim.op.events, GetParam().events);
  EXPECT_EQ(sim.bus.reports_from_host(), 2);  // no read follows a failed write, nothing after
  EXPECT_FALSE(device.valid());
  sim.link.CloseDeviceHandles();
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrameOperations, FrameFailures,
    ::testing::Values(FailureCase{"EraseNoReply", "noreply@2", {"log: SPIE Check failure!"}},
                      FailureCase{"EraseRefused", "refuse@2", {"log: Erase Load failure!"}},
                      FailureCase{"WriteNoReply", "noreply@2", {"log: SPIW Check failure!"}},
                      FailureCase{"WriteRefused", "refuse@2", {"log: WRITE Load failure!"}},
                      FailureCase{"ReadNoReply", "noreply@2", {"log: SPIR Check failure!"}},
                      FailureCase{"ReadRefused", "refuse@2", {"log: SPI Load failure!"}},
                      FailureCase{"FinishLoadingNoReply", "noreply@2", {"box:  Check failure!"}},
                      FailureCase{"FinishLoadingRefused", "refuse@2", {"box:  Load failure!"}},
                      FailureCase{"FinishDirectNoReply", "noreply@2", {"box: Check failure!"}},
                      FailureCase{"FinishDirectRefused", "refuse@2", {"box: Load failure!"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FrameOperations, ReadChunkOfAFailedReadLeavesTheTargetAlone) {
  SimulatedDevice sim(SimulatedDevice::Mode(sim::Mode::kLoader), "noreply@1");
  DeviceHandle device = sim.Open();
  std::vector<std::uint8_t> target(52, 0xAA);
  EXPECT_EQ(ReadChunk(sim.session, device, 52, 0x120000, target.data()), FrameStatus::Failed);
  EXPECT_EQ(target, std::vector<std::uint8_t>(52, 0xAA));
}

TEST(FrameOperations, ReportsOfTheOtherCollectionArePassedOver) {
  sim::BusSettings settings = SimulatedDevice::Mode(sim::Mode::kLoader);
  settings.keyboard_reports = true;
  SimulatedDevice sim(settings);
  DeviceHandle device = sim.Open();
  std::uint8_t data[4] = {1, 2, 3, 4};
  std::uint8_t back[4] = {};
  ASSERT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Ok);
  ASSERT_EQ(WriteChunk(sim.session, device, 4, 0x120000, data), FrameStatus::Ok);
  ASSERT_EQ(ReadChunk(sim.session, device, 4, 0x120000, back), FrameStatus::Ok);
  EXPECT_TRUE(std::equal(data, data + 4, back));
}

TEST(FrameOperations, ReadLimitIsOneSecond) {
  SimulatedDevice sim(SimulatedDevice::Mode(sim::Mode::kLoader), "noreply@1");
  DeviceHandle device = sim.Open();
  const auto start = Clock::now();
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Failed);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 1000);
  EXPECT_LT(elapsed, 2500);
  EXPECT_EQ(sim.op.events, std::vector<std::string>{"log: SPIE Check failure!"});
}

TEST(FrameOperations, WriteLimitIsFourSecondsAndTheHandleIsClosedWhenTheSystemLetsGo) {
  sim::BusSettings settings = SimulatedDevice::Mode(sim::Mode::kLoader);
  settings.stall_time = std::chrono::milliseconds(4500);
  SimulatedDevice sim(settings, "stall@1");
  DeviceHandle device = sim.Open();
  ASSERT_TRUE(sim.link.HoldsLoaderHandle());
  const auto start = Clock::now();
  EXPECT_EQ(EraseSector(sim.session, device, 0x120000), FrameStatus::Failed);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 4000);
  EXPECT_LT(elapsed, 4400);
  EXPECT_EQ(sim.op.events,
            (std::vector<std::string>{"box: Out timeout!", "log: Erase Load failure!"}));
  EXPECT_FALSE(sim.link.HoldsLoaderHandle());
  EXPECT_EQ(sim.bus.reports_from_host(), 1);
  // The stalled write still holds the device; it is closed once the system lets it go.
  EXPECT_EQ(sim.bus.open_handles(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

struct QueryCase {
  const char* name;
  sim::BusSettings settings;
  const char* fault;
  int answer;
  std::vector<std::string> events;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.name;
}

class Query : public ::testing::TestWithParam<QueryCase> {};

TEST_P(Query, AnswersWithTheDevicesByte) {
  SimulatedDevice sim(GetParam().settings, GetParam().fault);
  sim.link.FindDevice();
  if (GetParam().settings.mode == std::nullopt) sim.link.DevicePath = sim::SimBus::kPath;
  EXPECT_EQ(QueryDirect(sim.session), GetParam().answer);
  EXPECT_EQ(sim.op.events, GetParam().events);
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrameOperations, Query,
    ::testing::Values(
        QueryCase{"Accepts", SimulatedDevice::Mode(sim::Mode::kDirect), "", 1, {}},
        QueryCase{"Declines", SimulatedDevice::Mode(sim::Mode::kDirect), "answer=0", 0, {}},
        QueryCase{"NoReply", SimulatedDevice::Mode(sim::Mode::kDirect), "noreply@1", 255, {}},
        QueryCase{"Unopenable",
                  SimulatedDevice::Mode(std::nullopt),
                  "",
                  1,
                  {"log: Device does not exist"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SendTextCommand, BothCommandsSwitchTheApplicationToItsLoader) {
  SimulatedDevice sim;
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), 0);
  EXPECT_EQ(SendTextCommand(sim.session, "%%HimeVlbhWQ"), 0);
  EXPECT_TRUE(sim.op.events.empty());
  EXPECT_EQ(sim.bus.open_handles(), 0);
  DiscoveryResult found = DiscoveryResult::NotFound;
  for (int poll = 0; poll < 20 && found != DiscoveryResult::FoundLoader; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = sim.link.FindDevice();
  }
  EXPECT_EQ(found, DiscoveryResult::FoundLoader);
}

TEST(SendTextCommand, NotSentUnlessTheApplicationTakesIt) {
  {
    SimulatedDevice loader(SimulatedDevice::Mode(sim::Mode::kLoader));
    EXPECT_EQ(SendTextCommand(loader.session, "%%MtfbyMog"), 1);
    EXPECT_TRUE(loader.op.events.empty());
    EXPECT_EQ(loader.bus.open_handles(), 0);
  }
  {
    SimulatedDevice refused({}, "refuse@1");
    EXPECT_EQ(SendTextCommand(refused.session, "%%MtfbyMog"), 1);
    EXPECT_EQ(refused.op.events, std::vector<std::string>{"box: The device is not connected."});
    EXPECT_EQ(refused.bus.open_handles(), 0);
  }
}

// A text that went out counts as sent whatever became of its reply: a reply that does not come
// in 4 s is told in a box with the system's words, and the loader's poll decides.
TEST(SendTextCommand, AMissingReplyIsToldButTheTextCountsAsSent) {
  SimulatedDevice sim({}, "noreply@1");
  const auto start = Clock::now();
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), 0);
  const long elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 4000);
  EXPECT_LT(elapsed, 5500);
  EXPECT_EQ(sim.op.events, std::vector<std::string>{"box: " + TimedOutText()});
#ifdef __linux__
  EXPECT_EQ(TimedOutText(), "Connection timed out");
#endif
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

// A device that restarts into its loader as it takes the second text, without replying: its
// node goes away under the read, which is not a failure and tells nothing.
TEST(SendTextCommand, ADeviceThatRestartsWithoutReplyingSwitchesQuietly) {
  SimulatedDevice sim({}, "noreply@2");
  EXPECT_EQ(SendTextCommand(sim.session, "%%MtfbyMog"), 0);
  const auto start = Clock::now();
  EXPECT_EQ(SendTextCommand(sim.session, "%%HimeVlbhWQ"), 0);
  EXPECT_LT(ElapsedMs(start), 1000);
  EXPECT_TRUE(sim.op.events.empty());
  EXPECT_EQ(sim.bus.open_handles(), 0);
}

}  // namespace
}  // namespace quorvane

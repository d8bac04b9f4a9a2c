// One writer per device across programs: a job that cannot take its device's lock, for any
// reason, sends nothing and ends busy; and a device restarting into its loader stays its job's
// under every path it takes, so that a program that sees only the loader finds it busy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "tests/workflow_fixture.h"
#include "workflows/station.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane::testing {
namespace {

// The simulated devices as another program on the machine reaches them: through a backend of
// its own, keeping its locks in a folder every such program shares; it counts what it writes.
class ProgramBackend : public sim::SimBackend {
 public:
  ProgramBackend(sim::SimBus& bus, std::string folder)
      : sim::SimBackend(bus), folder_(std::move(folder)) {}
  // A write given up on still calls into this backend: it ends before the backend goes.
  ~ProgramBackend() override { EndAbandonedWrites(); }
  std::string DeviceLockFolder() const override { return folder_; }
  int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) override {
    ++writes;
    return sim::SimBackend::Write(device, data, length);
  }
  std::atomic<int> writes{0};

 private:
  std::string folder_;
};

StationSettings Quick() {
  StationSettings settings;
  settings.limits = Harness::kShortLimits;
  settings.listing_period = std::chrono::milliseconds(5);
  settings.settle = std::chrono::milliseconds(100);
  return settings;
}

std::unique_ptr<LookupImage> ImageOf(TempDir& dir) {
  auto image = std::make_unique<LookupImage>();
  RecordingOperator op;
  const std::atomic<bool> require{true};
  EXPECT_EQ(ConvertList(dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n"), require,
                        op, *image),
            ConversionResult::kConverted);
  return image;
}

// One program's load of the device: a station of one (as `load` with no device named), or a
// station of every device present (as `load --all`).
struct Program {
  Program(sim::SimBus& bus, const std::string& folder, bool alone)
      : backend(bus, folder), station(backend, Quick()) {
    station.SetUp(alone ? ChooseOneDevice(station.roster(), "")
                        : ChooseStationDevices(station.roster(), {}, true),
                  {});
  }
  JobReport Load(const LookupImage& image) {
    const auto reports = station.Run(
        StationTask::kLoad, &image, [this](std::size_t) -> Operator& { return op; },
        [](int ms) { SleepPause(std::max(1, ms / 10)); });
    return reports.empty() ? JobReport{} : reports.front();
  }
  ProgramBackend backend;
  Station station;
  RecordingOperator op;
};

bool Told(const RecordingOperator& op, const std::string& text) {
  for (const std::string& line : op.log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// What may stand where the device's lock should be taken, each of which keeps the job off it.
TEST(DeviceLock, AJobThatCannotTakeItsLockSendsNothingAndEndsBusy) {
  const struct {
    const char* name;
    const char* told;  // in the job's log
  } cases[] = {
      {"held by another program", "being worked by another program (process "},
      {"a file where the folder should be", "could not be kept from other programs"},
      {"the folder cannot be made", "could not be kept from other programs"},
#ifndef _WIN32
      {"a link in the lock's place", "could not be kept from other programs"},
      {"a FIFO in the lock's place", "is not a regular file"},
      {"a folder in the lock's place", "could not be kept from other programs"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto image = ImageOf(dir);
    sim::SimBus bus(DeviceSettings(sim::Mode::kApplication));
    std::string folder = dir.File("locks");
    std::filesystem::create_directory(folder);
    std::optional<Result<ProcessLock, LockRefusal>> held;
    const std::string name = c.name;
    if (name == "held by another program") {
      held.emplace(ProcessLock::NamedInFolder("port-1-1", folder));
      ASSERT_TRUE(held->ok());
    } else if (name == "a file where the folder should be") {
      folder = dir.Write("not-a-folder", "");
    } else if (name == "the folder cannot be made") {
      folder = dir.Write("file", "") + "/locks";
    }
#ifndef _WIN32
    if (name == "a link in the lock's place") {
      std::filesystem::create_symlink(dir.Write("elsewhere", ""),
                                      dir.File("locks/quorvane-port-1-1"));
    } else if (name == "a FIFO in the lock's place") {
      ASSERT_EQ(mkfifo(dir.File("locks/quorvane-port-1-1").c_str(), 0666), 0);
    } else if (name == "a folder in the lock's place") {
      std::filesystem::create_directory(dir.File("locks/quorvane-port-1-1"));
    }
#endif
    for (const bool alone : {true, false}) {
      Program second(bus, folder, alone);
      const JobReport report = second.Load(*image);
      EXPECT_EQ(report.ending, JobEnding::kBusyElsewhere);
      EXPECT_EQ(second.backend.writes, 0);
      EXPECT_TRUE(Told(second.op, c.told)) << ::testing::PrintToString(second.op.log);
      EXPECT_TRUE(Told(second.op, "nothing was sent."));
      EXPECT_EQ(second.op.lamps.back(), Lamp::Failure);
    }
    EXPECT_EQ(bus.reports_from_host(), 0);
  }
}

// A device restarting into its loader, under a path that changes or on a port that stays: once
// its job writes, a second program that sees only the loader sends it nothing and ends busy,
// and the first loads it undisturbed.
TEST(DeviceLock, TheLoaderStaysItsJobsThroughTheRestart) {
  const struct {
    const char* words;
  } cases[] = {{"windows"}, {"renumber,port="}, {"renumber"}};  // the last on port 1-1
  for (const auto& c : cases) {
    for (const bool alone : {true, false}) {
      SCOPED_TRACE(std::string(c.words) + (alone ? ", a station of one" : ", a station"));
      TempDir dir;
      const auto image = ImageOf(dir);
      sim::SimBus bus(DeviceSettings(sim::Mode::kApplication, std::string(c.words) + ",delay=3"));
      Program first(bus, dir.File("locks"), alone);
      JobReport first_report;
      std::thread working([&] { first_report = first.Load(*image); });
      // Writing into the loader: the two text commands and more have gone out.
      const bool writing =
          PollUntil([&] { return first.backend.writes > 12; }, std::chrono::seconds(30));
      Program second(bus, dir.File("locks"), alone);
      const JobReport second_report = second.Load(*image);
      working.join();
      ASSERT_TRUE(writing);
      ASSERT_EQ(second.station.jobs().size(), 1u);
      EXPECT_EQ(second.station.jobs().front()->device().mode, DiscoveryResult::FoundLoader);
      EXPECT_EQ(second_report.ending, JobEnding::kBusyElsewhere)
          << ::testing::PrintToString(second.op.log);
      EXPECT_EQ(second.backend.writes, 0);
      EXPECT_EQ(first_report.ending, JobEnding::kDone) << ::testing::PrintToString(first.op.log);
    }
  }
}

// A station of one set up while no device was present finds the one plugged in meanwhile when
// it begins: that one is kept from other programs before anything is sent to it too.
TEST(DeviceLock, ADeviceFoundWhenTheJobBeginsIsLockedFirst) {
  TempDir dir;
  const auto image = ImageOf(dir);
  sim::SimBus bus(DeviceSettings(std::nullopt));  // not plugged in yet
  Program second(bus, dir.File("locks"), /*alone=*/true);
  bus.Plug();
  const auto held = ProcessLock::NamedInFolder("port-1-1", dir.File("locks"));
  ASSERT_TRUE(held.ok()) << held.error().message;
  const JobReport report = second.Load(*image);
  EXPECT_EQ(report.ending, JobEnding::kBusyElsewhere) << ::testing::PrintToString(second.op.log);
  EXPECT_EQ(second.backend.writes, 0);
  EXPECT_TRUE(Told(second.op, "nothing was sent."));
}

// A write the link gave up on is still in the system, and may yet reach the device: until the
// system lets it go the device stays the job's, and no other program may start on it.
TEST(DeviceLock, AWriteGivenUpOnKeepsTheDeviceUntilTheSystemLetsItGo) {
  TempDir dir;
  const auto image = ImageOf(dir);
  sim::BusSettings settings = DeviceSettings(sim::Mode::kApplication, "stall@8");
  settings.stall_time = std::chrono::milliseconds(3000);
  sim::SimBus bus(settings);
  Program first(bus, dir.File("locks"), /*alone=*/true);
  const JobReport report = first.Load(*image);
  ASSERT_EQ(report.ending, JobEnding::kFailed) << ::testing::PrintToString(first.op.log);
  // The job has ended; the stalled write has seconds to go.
  const auto other = ProcessLock::NamedInFolder("port-1-1", dir.File("locks"));
  EXPECT_FALSE(other.ok()) << "another program could start while a write is still on its way: "
                           << ::testing::PrintToString(first.op.log);
}

}  // namespace
}  // namespace quorvane::testing

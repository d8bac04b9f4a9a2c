// Several devices at once: each job on its own device, skip-if-same, and the armed station.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "tests/workflow_fixture.h"
#include "workflows/armed.h"
#include "workflows/device_roster.h"
#include "workflows/jobs.h"
#include "workflows/station.h"
#include "workflows/workflow_messages.h"

namespace quorvane::testing {
namespace {

constexpr const char* kList =
    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n0123456789012\tBook\r\n";
constexpr const char* kOtherList =
    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tMug\r\n0123456789012\tBook\r\n";

using Devices = testing::SimulatedDevices;

std::unique_ptr<LookupImage> ImageOf(TempDir& dir, const char* text) {
  auto image = std::make_unique<LookupImage>();
  RecordingOperator op;
  const std::atomic<bool> require{true};
  EXPECT_EQ(ConvertList(dir.Write("list.txt", text), require, op, *image),
            ConversionResult::kConverted);
  return image;
}

// Whether the device's flash holds the image's data region where a load writes it.
bool Holds(sim::SimBus& bus, const LookupImage& image) {
  const std::vector<std::uint8_t> flash = bus.flash();
  const auto region = image.DataRegion();
  return std::equal(region.begin(), region.end(), flash.begin() + image.FlashAddress());
}

bool Told(const RecordingOperator& op, const std::string& text) {
  return std::any_of(op.log.begin(), op.log.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

StationSettings Fast() {
  StationSettings settings;
  settings.limits = Harness::kShortLimits;
  return settings;
}

// One job on the device at `path`, as a station chose it; none where it is not present.
std::vector<std::unique_ptr<StationJob>> JobOn(DeviceRoster& roster, const std::string& path,
                                               const StopRequest& stop) {
  const StationChoice choice = ChooseStationDevices(roster, {path}, false);
  std::vector<std::unique_ptr<StationJob>> jobs;
  if (choice.chosen.size() == 1) {
    jobs.push_back(
        std::make_unique<StationJob>(roster, Fast(), choice.chosen[0], choice.present, stop));
  }
  return jobs;
}

// A load of every device at once. Each row gives every device's words, whether it must end
// holding the list, and a text its log must hold.
struct StationCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<bool> loaded;
  std::vector<std::string> told;   // per device; empty: nothing in particular
  const char* one_told = nullptr;  // a text the log of one device or another must hold
};

using testing::PrintTo;

class StationLoad : public ::testing::TestWithParam<StationCase> {};

TEST_P(StationLoad, EachDeviceEndsInItsOwnWords) {
  const StationCase& c = GetParam();
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  Devices devices(c.words);
  DeviceRoster table(*devices.backend, DeviceVendorId, std::chrono::milliseconds(5), {},
                     std::chrono::milliseconds(400));
  const StationChoice choice = ChooseStationDevices(table, {}, true);
  ASSERT_EQ(choice.chosen.size(), c.words.size());
  StopRequest stop;
  std::vector<std::unique_ptr<StationJob>> jobs;
  std::vector<RecordingOperator> ops(c.words.size());
  for (const PresentDevice& device : choice.chosen) {
    jobs.push_back(std::make_unique<StationJob>(table, Fast(), device, choice.present, stop));
  }
  // A twentieth of each wait: a loader that never comes is given up after 3 s, not 60.
  RunStation(
      jobs, StationTask::kLoad, image.get(), [&](std::size_t i) -> Operator& { return ops[i]; },
      [](int ms) { SleepPause(std::max(1, ms / 20)); });
  for (std::size_t k = 0; k < c.words.size(); ++k) {
    SCOPED_TRACE(jobs[k]->name());
    // Jobs are listed in the system's order: job k is the k-th device.
    EXPECT_NE(jobs[k]->device().info.path.find(std::to_string(k)), std::string::npos);
    EXPECT_EQ(jobs[k]->report().Done(), c.loaded[k]);
    EXPECT_EQ(Holds(devices[k], *image), c.loaded[k]);
    EXPECT_EQ(ops[k].lamps.back(), c.loaded[k] ? Lamp::Success : Lamp::Failure);
    if (!c.told[k].empty()) {
      EXPECT_TRUE(Told(ops[k], c.told[k])) << c.told[k];
    }
    // The text the job ended on, which the front ends' plain words come from: its last message,
    // else its last log text.
    ASSERT_FALSE(ops[k].log.empty());
    EXPECT_EQ(jobs[k]->report().told,
              ops[k].messages.empty() ? ops[k].log.back() : ops[k].messages.back());
    // A write given up on closes its handle once the system lets go of it.
    EXPECT_TRUE(PollUntil([&] { return devices[k].open_handles() == 0; }));
  }
  if (c.one_told != nullptr) {
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const auto& op) {
      return Told(op, c.one_told);
    })) << c.one_told;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationLoad,
    ::testing::Values(
        StationCase{"TwoGood", {"", ""}, {true, true}, {"Complete!!", "Complete!!"}},
        StationCase{"OneUnpluggedMidLoad",
                    {"", "unplug@40"},
                    {true, false},
                    {"Complete!!", messages::kWriteLoadFailure}},
        StationCase{"OneStalls",
                    {"", "stall@40"},
                    {true, false},
                    {"Complete!!", messages::kWriteLoadFailure}},
        StationCase{"EqualSerialsDifferentPorts",
                    {"serial=SAME", "serial=SAME"},
                    {true, true},
                    {"Complete!!", "Complete!!"}},
        // Nothing tells them apart across the restart: one restarts after the other.
        StationCase{"EqualSerialsNoPortsRestartInTurn",
                    {"serial=SAME,port=,renumber", "serial=SAME,port="},
                    {true, true},
                    {"Complete!!", "Complete!!"},
                    messages::kWaitingForTurn},
        StationCase{"NoSerialsNoPortsOneNeverRestarts",
                    {"noserial,port=,stay", "noserial,port="},
                    {false, true},
                    {messages::kLoaderNeverCame, "Complete!!"},
                    messages::kWaitingForTurn},
        // The first never leaves, so no loader is its own: not even the third's.
        StationCase{"ANeverRestartingDeviceBesideOthersOfEachSerial",
                    {"serial=SAME,port=,stay", "serial=SAME,port=", "serial=OTHER,port="},
                    {false, true, true},
                    {messages::kLoaderNeverCame, "Complete!!", "Complete!!"}},
        // A listing that shows a restarting device's application entry still, or once more
        // (as Windows' may): it is restarting all the same, with a port told or none.
        StationCase{"ListedWhileRestartingNoPorts",
                    {"port=,windows,relist", "serial=OTHER,port=,windows,linger", "port=,relist"},
                    {true, true, true},
                    {"Complete!!", "Complete!!", "Complete!!"}},
        StationCase{"ListedWhileRestartingWithPorts",
                    {"relist", "linger"},
                    {true, true},
                    {"Complete!!", "Complete!!"}},
        // A loader that tells no serial is still the one that came for it.
        StationCase{"LoadersTellNoSerial",
                    {"serial=SAME,port=,windows,loaderserial=", "serial=SAME,port=,windows"},
                    {true, true},
                    {messages::kTakingLoaderAmong, "Complete!!"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A load that first reads the device: a device holding the list is left as it is.
struct SkipCase {
  const char* name;
  const char* before;  // the list the device holds first; nullptr: blank
  DownloadResult result;
  const char* told;
};

class SkipSame : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipSame, WritesOnlyWhatDiffers) {
  const SkipCase& c = GetParam();
  TempDir dir;
  Harness h(sim::Mode::kLoader);
  if (c.before != nullptr) {
    RecordingOperator first;
    ASSERT_EQ(LoadImageWorker(h.state, *ImageOf(dir, c.before), first),
              DownloadResult::DownloadDone);
  }
  const auto image = ImageOf(dir, kList);
  const std::vector<std::uint8_t> before = h.bus.flash();
  const long reports = h.bus.reports_from_host();
  h.state.skip_same = true;
  EXPECT_EQ(LoadImageWorker(h.state, *image, h.op), c.result);
  EXPECT_TRUE(Told(h.op, c.told)) << c.told;
  EXPECT_TRUE(Holds(h.bus, *image));
  EXPECT_EQ(h.op.lamps.back(), Lamp::Success);
  if (c.result == DownloadResult::DownloadSkipped) {
    EXPECT_EQ(h.bus.flash(), before);
    // Only reads and the closing command: one frame per chunk of 52 bytes, and the close.
    EXPECT_EQ(h.bus.reports_from_host() - reports,
              static_cast<long>((image->DataLength() + 51) / 52) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Station, SkipSame,
    ::testing::Values(SkipCase{"SameList", kList, DownloadResult::DownloadSkipped,
                               "The device already holds this list: 3 barcodes"},
                      SkipCase{"OneRecordChanged", kOtherList, DownloadResult::DownloadDone,
                               messages::kHoldsAnotherList},
                      SkipCase{"BlankRegion", nullptr, DownloadResult::DownloadDone,
                               messages::kHoldsAnotherList}),
    [](const auto& row) { return std::string(row.param.name); });

// What an armed station told, in order, for the test to wait on.
class Told_ : public ArmedObserver {
 public:
  void Added(const PresentDevice& device, const std::string&, Arrival arrival) override {
    Note(device.info.serial + (arrival == Arrival::kLoading             ? " loading"
                               : arrival == Arrival::kNotAllowed        ? " not allowed"
                               : arrival == Arrival::kWaiting           ? " waiting"
                               : arrival == Arrival::kRearmed           ? " rearmed"
                               : arrival == Arrival::kWaitingForRestart ? " waiting for a restart"
                                                                        : " came back"));
  }
  void Removed(const PresentDevice& device, const std::string&) override {
    Note(device.info.serial + " removed");
  }
  void ListChanged(const PreparedList&) override { Note("list changed"); }
  Operator& Started(std::size_t, const StationJob& job) override {
    std::lock_guard lock(mutex_);
    ops_.push_back(std::make_unique<RecordingOperator>());
    serials_.push_back(job.device().info.serial);
    return *ops_.back();
  }
  void Ended(std::size_t index, const JobReport& report) override {
    std::string serial;
    {
      std::lock_guard lock(mutex_);
      serial = serials_.at(index);
      record_keys_.push_back(report.record_key);
    }
    Note(serial + (report.ending == JobEnding::kSkipped ? " skipped"
                   : report.Done()                      ? " written"
                                                        : " failed"));
  }

  bool Has(const std::string& event) {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Each ended job's key in the records, in the order they ended.
  std::vector<std::string> record_keys() {
    std::lock_guard lock(mutex_);
    return record_keys_;
  }

 private:
  void Note(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::unique_ptr<RecordingOperator>> ops_;
  std::vector<std::string> serials_;  // each job's device's, by index
  std::vector<std::string> record_keys_;
};

// A station armed with `image` on a thread of its own, and what it told. A test that has not
// ended it stops it on the way out.
struct ArmedStation {
  ArmedStation(Devices& devices, const LookupImage& image, const ArmedOptions& options,
               Pause pause = SleepPause)
      : pause_(std::move(pause)),
        station(*devices.backend, Listing(options)),
        thread([&image, &options, this] {
          // Not owned: the test's image outlives the station.
          end = RunArmed(station, ListOf(image), options, told, pause_);
        }) {}
  // The station's listings at least as often as the watch looks.
  static StationSettings Listing(const ArmedOptions& options) {
    StationSettings settings = Fast();
    settings.listing_period = std::min(options.poll, settings.listing_period);
    return settings;
  }
  ~ArmedStation() { Stop(); }

  ArmedEnd Join() {
    if (thread.joinable()) thread.join();
    return end;
  }
  ArmedEnd Stop() {
    station.stop().requested = true;
    return Join();
  }

  Told_ told;
  ArmedEnd end = ArmedEnd::kStopped;
  Pause pause_;
  Station station;
  std::thread thread;  // last: it starts once the rest is there
};

// Makes the k-th device hold `image`, then plugs it in again, out of its loading mode.
void LoadBeforehand(Devices& devices, std::size_t k, const LookupImage& image) {
  {
    AppState state(*devices.backend);
    state.link.device_choice = devices[k].path();
    RecordingOperator op;
    ASSERT_EQ(LoadImageWorker(state, image, op), DownloadResult::DownloadDone);
  }
  devices[k].Unplug();
  devices[k].Plug();
}

TEST(RunArmed, LoadsArrivalsOnceLeavesTheOthersAlone) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  // SIM0001 present and holding the list already; SIM0002 and SIM0003 plugged in later, the
  // third not among the devices allowed.
  Devices devices({"", "", ""}, std::nullopt);
  devices[0].Plug();
  LoadBeforehand(devices, 0, *image);
  ArmedOptions options;
  options.only = {"SIM0001", "1-2"};
  options.count = 1;
  options.poll = std::chrono::milliseconds(20);
  ArmedStation station(devices, *image, options);
  EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 skipped"); }));
  devices[2].Plug();
  EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0003 not allowed"); }));
  devices[1].Plug();
  EXPECT_EQ(station.Join(), ArmedEnd::kCount);
  EXPECT_EQ(station.told.events(),
            (std::vector<std::string>{"SIM0001 loading", "SIM0001 skipped", "SIM0003 not allowed",
                                      "SIM0002 loading", "SIM0002 written"}));
  EXPECT_TRUE(Holds(devices[1], *image));
  EXPECT_EQ(devices[2].reports_from_host(), 0);
}

// --count N: a job takes a place when it starts and gives it back when it skips; no job starts
// while every place is taken, and a device that waited is not touched once N were written.
TEST(RunArmed, TheCountIsOfPlacesTakenWhenJobsStart) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  // SIM0001 holds the list already; SIM0002 and SIM0003 are blank. All three are there at once.
  Devices devices({"", "", ""});
  LoadBeforehand(devices, 0, *image);
  ArmedOptions options;
  options.count = 1;
  options.poll = std::chrono::milliseconds(20);
  ArmedStation station(devices, *image, options);
  EXPECT_EQ(station.Join(), ArmedEnd::kCount);
  EXPECT_EQ(station.told.events(),
            (std::vector<std::string>{"SIM0001 loading", "SIM0002 waiting", "SIM0003 waiting",
                                      "SIM0001 skipped", "SIM0002 loading", "SIM0002 written"}));
  EXPECT_TRUE(Holds(devices[1], *image));
  EXPECT_EQ(devices[2].reports_from_host(), 0);
}

// A loader plugged in while armed is a device in its loading mode that needs the list: loaded
// once no job is under way. The loader a job of the run left behind is not loaded again.
// A new list re-arms the station: a job under way finishes with the list it began with and its
// device then takes the new one; the devices present are loaded where they do not hold it, so
// the same list again writes nothing.
TEST(RunArmed, ANewListReachesEveryDevicePresentOnce) {
  TempDir dir;
  const auto first = ImageOf(dir, kList);
  const std::shared_ptr<const LookupImage> second = ImageOf(dir, kOtherList);
  Devices devices(std::vector<std::string>{"", "delay=20"});
  LoadBeforehand(devices, 0, *first);
  std::mutex mutex;
  std::shared_ptr<const PreparedList> next;
  ArmedOptions options;
  options.poll = std::chrono::milliseconds(20);
  options.next_list = [&] {
    std::lock_guard lock(mutex);
    return std::exchange(next, nullptr);
  };
  const auto deliver = [&](const std::shared_ptr<const LookupImage>& image) {
    std::lock_guard lock(mutex);
    next = ListOf(*image);
  };
  ArmedStation station(devices, *first, options);
  // SIM0002 answers slowly: its job for the first list is under way when the second comes.
  ASSERT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 skipped"); }));
  deliver(second);
  ASSERT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 rearmed"); }));
  ASSERT_TRUE(PollUntil(
      [&] {
        const auto events = station.told.events();
        return std::count(events.begin(), events.end(), "SIM0002 written") == 2;
      },
      std::chrono::seconds(60)));
  EXPECT_TRUE(Holds(devices[0], *second));
  EXPECT_TRUE(Holds(devices[1], *second));
  deliver(second);
  ASSERT_TRUE(PollUntil([&] {
    const auto events = station.told.events();
    return std::count(events.begin(), events.end(), "SIM0001 skipped") == 2 &&
           std::count(events.begin(), events.end(), "SIM0002 skipped") == 1;
  }));
  station.Stop();
  const auto events = station.told.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "SIM0001 written"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "SIM0002 written"), 2);
}

TEST(RunArmed, ALoaderPluggedInIsLoadedAndOneLeftByAJobIsNot) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  Devices devices({{sim::Mode::kApplication, ""}, {sim::Mode::kLoader, ""}});
  devices[1].Unplug();
  ArmedOptions options;
  options.count = 2;
  options.poll = std::chrono::milliseconds(20);
  ArmedStation station(devices, *image, options);
  EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 written"); }));
  devices[1].Plug();
  EXPECT_EQ(station.Join(), ArmedEnd::kCount);
  EXPECT_EQ(station.told.events(),
            (std::vector<std::string>{"SIM0001 loading", "SIM0001 written", "SIM0002 loading",
                                      "SIM0002 written"}));
  EXPECT_TRUE(Holds(devices[0], *image));
  EXPECT_TRUE(Holds(devices[1], *image));
}

// "Came back" only after a job that succeeded on that very device: one whose load failed is
// loaded again when it is plugged back at once, and another device of the same serial and no
// port, plugged in while the first is settling, is loaded too.
TEST(RunArmed, OnlyTheDeviceJustLoadedComesBack) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  ArmedOptions options;
  options.poll = std::chrono::milliseconds(20);
  options.settle = std::chrono::milliseconds(60000);
  {
    SCOPED_TRACE("unplugged mid-write, plugged back at once");
    Devices devices({"unplug@12"});
    ArmedStation station(devices, *image, options);
    EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 failed"); }));
    devices[0].Plug();
    EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 written"); }));
    station.Stop();
    EXPECT_TRUE(Holds(devices[0], *image));
  }
  {
    SCOPED_TRACE("another device of the same serial, no port");
    Devices devices(
        {{sim::Mode::kApplication, "serial=SAME,port="}, {std::nullopt, "serial=SAME,port="}});
    ArmedStation station(devices, *image, options);
    EXPECT_TRUE(PollUntil([&] { return station.told.Has("SAME written"); }));
    devices[0].Unplug();
    devices[1].Plug();
    EXPECT_TRUE(PollUntil([&] { return station.told.events().size() >= 5; }));
    station.Stop();
    // The unplug and the plug may fall into one listing or two, in either order.
    const std::vector<std::string> events = station.told.events();
    ASSERT_EQ(events.size(), 5U);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 2),
              (std::vector<std::string>{"SAME loading", "SAME written"}));
    const std::vector<std::string> then = {"SAME removed", "SAME loading", "SAME written"};
    EXPECT_TRUE(std::is_permutation(events.begin() + 2, events.end(), then.begin())) << events[2];
    EXPECT_EQ(events.back(), "SAME written");
    EXPECT_TRUE(Holds(devices[1], *image));
  }
}

// A loader plugged in by hand is no job's device: not while another device restarts, whatever
// serial it tells, nor when it was there before the text commands went out.
TEST(Station, ALoaderNotChosenIsNeverTouched) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  struct Case {
    const char* name;
    const char* chosen;  // the words of the device the job is for
    const char* loader;  // the loader's
    bool before;         // plugged in before the run, else during the restart wait
    bool loaded;
  };
  for (const Case& c :
       {Case{"same serial, during a wait in vain", "serial=S,port=,stay", "serial=S,port=", false,
             false},
        Case{"another serial, during a wait in vain", "serial=S,port=,stay",
             "serial=T,port=", false, false},
        Case{"same serial, there before", "serial=S,port=", "serial=S,port=", true, true}}) {
    SCOPED_TRACE(c.name);
    Devices devices(std::vector<Devices::Shape>{{sim::Mode::kApplication, c.chosen},
                                                {sim::Mode::kLoader, c.loader}});
    if (!c.before) devices[1].Unplug();
    DeviceRoster roster(*devices.backend, DeviceVendorId, std::chrono::milliseconds(5), {},
                        std::chrono::milliseconds(400));
    StopRequest stop;
    std::vector<std::unique_ptr<StationJob>> jobs = JobOn(roster, "/dev/hidraw-sim0", stop);
    ASSERT_EQ(jobs.size(), 1U);
    RecordingOperator op;
    std::jthread plug([&] {
      if (c.before) return;
      PollUntil([&] { return devices[0].reports_from_host() >= 2; });
      devices[1].Plug();
    });
    RunStation(
        jobs, StationTask::kLoad, image.get(), [&](std::size_t) -> Operator& { return op; },
        [](int ms) { SleepPause(std::max(1, ms / 20)); });
    plug.join();
    EXPECT_EQ(jobs[0]->report().Done(), c.loaded);
    EXPECT_EQ(Holds(devices[0], *image), c.loaded);
    EXPECT_EQ(devices[1].reports_from_host(), 0);
    if (!c.loaded) {
      EXPECT_TRUE(Told(op, messages::kLoaderNeverCame));
    }
  }
}

// Unplugged once it took its text commands and plugged in again (at once where the system
// tells its instance; where no port is told, after a listing saw it gone, as a hand takes
// longer than that): it comes back as a new device, and its job ends without writing (where no
// port is told, as soon as the device is seen back unrestarted; else after its wait in vain).
// The device is the next job's only once that job has ended: never two jobs on one device.
TEST(RunArmed, ADeviceBackBeforeItsRestartWaitsForItsJobToEnd) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  for (const char* words : {"", "port="}) {
    SCOPED_TRACE(words);
    Devices devices({words});
    ArmedOptions options;
    options.poll = std::chrono::milliseconds(20);
    // A twentieth of each wait: the loader is waited for 3 s, not 60.
    ArmedStation station(devices, *image, options,
                         [](int ms) { SleepPause(std::max(1, ms / 20)); });
    ASSERT_TRUE(PollUntil([&] { return devices[0].reports_from_host() >= 2; }));
    devices[0].Unplug();
    if (*words != 0) SleepPause(200);
    devices[0].Plug();
    EXPECT_TRUE(
        PollUntil([&] { return station.told.Has("SIM0001 written"); }, std::chrono::seconds(20)));
    station.Stop();
    // The first job has given up before the second starts; its end may be told just after the
    // second's start. Its device's unplugging is told where the job ended before it was seen.
    std::vector<std::string> events = station.told.events();
    std::erase(events, "SIM0001 removed");
    ASSERT_EQ(events.size(), 4U) << ::testing::PrintToString(events);
    EXPECT_EQ(events.front(), "SIM0001 loading");
    const std::vector<std::string> middle = {"SIM0001 failed", "SIM0001 loading"};
    EXPECT_TRUE(std::is_permutation(events.begin() + 1, events.begin() + 3, middle.begin()));
    EXPECT_EQ(events.back(), "SIM0001 written");
    EXPECT_TRUE(Holds(devices[0], *image));
  }
}

// Unplugged once it took its text commands and plugged in again where no port is told, also
// where the listings show a restarting device's application entry once more: back where it
// was, it stays, and its job tells so and writes nothing, a loader plugged in by hand then
// left alone.
TEST(Station, ADevicePluggedInAgainBeforeItsRestartIsToldSo) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  for (const char* words : {"port=", "port=,windows,relist", "port=,linger"}) {
    SCOPED_TRACE(words);
    Devices devices(std::vector<Devices::Shape>{{sim::Mode::kApplication, words},
                                                {sim::Mode::kLoader, "serial=HAND,port="}});
    devices[1].Unplug();
    DeviceRoster roster(*devices.backend, DeviceVendorId, std::chrono::milliseconds(5), {},
                        std::chrono::milliseconds(400));
    StopRequest stop;
    std::vector<std::unique_ptr<StationJob>> jobs = JobOn(roster, devices[0].path(), stop);
    ASSERT_EQ(jobs.size(), 1U);
    RecordingOperator op;
    std::jthread hand([&] {
      PollUntil([&] { return devices[0].reports_from_host() >= 2; });
      devices[0].Unplug();
      SleepPause(100);
      devices[0].Plug();
      SleepPause(200);
      devices[1].Plug();
    });
    RunStation(
        jobs, StationTask::kLoad, image.get(), [&](std::size_t) -> Operator& { return op; },
        [](int ms) { SleepPause(std::max(1, ms / 20)); });
    hand.join();
    EXPECT_FALSE(jobs[0]->report().Done());
    EXPECT_TRUE(Told(op, messages::kBackUnrestarted));
    EXPECT_FALSE(Holds(devices[0], *image));
    EXPECT_EQ(devices[1].reports_from_host(), 0);
  }
}

// A loaded device that leaves its loader: back soon on the same port with the same serial, it
// is the one loaded; after the settling time, a device plugged in again.
TEST(RunArmed, ADeviceIsLoadedAgainOnlyOncePluggedInAgain) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  for (const auto& [words, quickly] :
       {std::pair{"", true}, {"", false}, {"port=", true}, {"port=", false}}) {
    SCOPED_TRACE(std::string(words) + (quickly ? " back at once" : " after the settling time"));
    Devices devices({words});
    ArmedOptions options;
    options.poll = std::chrono::milliseconds(20);
    options.settle = quickly ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(0);
    ArmedStation station(devices, *image, options);
    EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 written"); }));
    devices[0].Unplug();
    EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 removed"); }));
    devices[0].Plug();
    EXPECT_TRUE(PollUntil(
        [&] { return station.told.Has(quickly ? "SIM0001 came back" : "SIM0001 skipped"); }));
    station.Stop();
    // The second device plugged in at one seat is told apart from the first in the records.
    const std::string seat = *words == 0 ? "1-1" : "SIM0001";
    const std::vector<std::string> keys =
        quickly ? std::vector<std::string>{seat} : std::vector<std::string>{seat, seat + "#2"};
    EXPECT_EQ(station.told.record_keys(), keys);
  }
}

// Where no port is told, a device plugged in while another restarts may be that one coming
// back: it is told as waiting and loaded once the restart is over, and the restarting device
// still finds its loader.
TEST(RunArmed, AnArrivalDuringARestartWithoutPortsWaitsAndIsLoaded) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  Devices devices({"port=", "port="}, std::nullopt);
  devices[0].Plug();
  ArmedOptions options;
  options.poll = std::chrono::milliseconds(20);
  ArmedStation station(devices, *image, options);
  ASSERT_TRUE(PollUntil([&] { return devices[0].reports_from_host() >= 2; }));
  devices[1].Plug();
  EXPECT_TRUE(PollUntil(
      [&] { return station.told.Has("SIM0001 written") && station.told.Has("SIM0002 written"); }));
  station.Stop();
  const std::vector<std::string> events = station.told.events();
  const auto at = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) - events.begin();
  };
  EXPECT_LT(at("SIM0002 waiting for a restart"), at("SIM0002 loading"))
      << ::testing::PrintToString(events);
  EXPECT_TRUE(Holds(devices[0], *image));
  EXPECT_TRUE(Holds(devices[1], *image));
}

// Whether a job of the armed station has begun to change its device, which the window's Stop
// asks about: the station knows, as of the jobs it sets up itself.
TEST(RunArmed, TheStationKnowsWhenAJobChangesItsDevice) {
  TempDir dir;
  const auto image = ImageOf(dir, kList);
  Devices devices({"delay=20"});
  ArmedOptions options;
  options.poll = std::chrono::milliseconds(20);
  ArmedStation station(devices, *image, options);
  EXPECT_TRUE(PollUntil([&] { return station.station.AnyChangedDevice(); }));
  EXPECT_TRUE(PollUntil([&] { return station.told.Has("SIM0001 written"); }));
  EXPECT_FALSE(station.station.AnyChangedDevice());  // its job has ended
}

}  // namespace
}  // namespace quorvane::testing

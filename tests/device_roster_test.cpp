// Which loader a restarted device came back as, told from what the station's listings show;
// and the roster's one listing and claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim_devices.h"
#include "workflows/device_roster.h"

namespace quorvane::testing {
namespace {

// An entry: "app" or "loader", its path, port and instance; every device tells serial S.
PresentDevice Entry(const char* mode, const std::string& path, const std::string& port,
                    std::uint32_t instance) {
  const bool loader = std::string(mode) == "loader";
  PresentDevice d;
  d.info = {path, DeviceVendorId, loader ? LoaderProductId : ApplicationProductId, 0xFF00, 1, "S",
            port, instance};
  d.mode = loader ? DiscoveryResult::FoundLoader : DiscoveryResult::FoundApplication;
  return d;
}

// The job's device A; B another device of the station; C a loader plugged in by hand.
const PresentDevice kA = Entry("app", "/dev/hidraw0", "", 1);
const PresentDevice kB = Entry("app", "/dev/hidraw1", "", 2);
const PresentDevice kALoader = Entry("loader", "/dev/hidraw0", "", 3);  // hidraw reuses numbers
const PresentDevice kOtherLoader = Entry("loader", "/dev/hidraw2", "", 4);
const PresentDevice kPortA = Entry("app", "/dev/hidraw0", "1-1", 1);
const PresentDevice kPortALoader = Entry("loader", "/dev/hidraw3", "1-1", 5);
const PresentDevice kPortBLoader = Entry("loader", "/dev/hidraw4", "1-2", 6);
const PresentDevice kReplugged = Entry("app", "/dev/hidraw0", "", 7);

struct RestartCase {
  const char* name;
  PresentDevice device;
  std::vector<PresentDevice> baseline;
  std::vector<PresentDevice> now;
  std::vector<PresentDevice> claimed;  // by other jobs
  bool others_restarting;
  RestartFinding::Kind kind;
  const char* taken_path = nullptr;  // kTaken
};

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(Restart, TakesOnlyTheLoaderTheListingsShowForIt) {
  const RestartCase& c = GetParam();
  const auto claimed = [&](const PresentDevice& d) {
    return std::any_of(c.claimed.begin(), c.claimed.end(),
                       [&](const PresentDevice& e) { return SameEntry(d, e); });
  };
  const RestartFinding finding =
      FindRestarted(c.baseline, c.now, c.device, claimed, c.others_restarting);
  EXPECT_EQ(finding.kind, c.kind);
  if (c.kind == RestartFinding::Kind::kTaken) {
    EXPECT_EQ(finding.loader.info.path, c.taken_path);
  }
}

using Kind = RestartFinding::Kind;
INSTANTIATE_TEST_SUITE_P(
    DeviceRoster, Restart,
    ::testing::Values(
        // Nothing tells until the device itself has left, whatever loaders come.
        RestartCase{
            "NotYetLeft", kA, {kA, kB}, {kA, kB, kOtherLoader}, {}, false, Kind::kWaiting, nullptr},
        RestartCase{"LeftNoLoaderYet", kA, {kA, kB}, {kB}, {}, false, Kind::kWaiting, nullptr},
        // The same path showing the loader's product id: the device left and came back.
        RestartCase{"BackUnderItsPath",
                    kA,
                    {kA, kB},
                    {kALoader, kB},
                    {},
                    false,
                    Kind::kTaken,
                    "/dev/hidraw0"},
        RestartCase{"OneNewLoader",
                    kA,
                    {kA, kB},
                    {kB, kOtherLoader},
                    {},
                    false,
                    Kind::kTaken,
                    "/dev/hidraw2"},
        RestartCase{"TwoNewLoaders",
                    kA,
                    {kA, kB},
                    {kB, kALoader, kOtherLoader},
                    {},
                    false,
                    Kind::kUnsure,
                    nullptr},
        // Another device gone meanwhile may be the one that came back.
        RestartCase{"AnotherLeft", kA, {kA, kB}, {kALoader}, {}, false, Kind::kUnsure, nullptr},
        // ...unless a job of the station owns it: its comings and goings are that job's.
        RestartCase{"AnotherJobsDeviceLeft",
                    kA,
                    {kA, kB},
                    {kALoader},
                    {kB},
                    false,
                    Kind::kTaken,
                    "/dev/hidraw0"},
        // A loader present before the text commands, or another job's, is not new.
        RestartCase{"LoaderThereBefore",
                    kA,
                    {kA, kOtherLoader},
                    {kOtherLoader},
                    {},
                    false,
                    Kind::kWaiting,
                    nullptr},
        RestartCase{"AnotherJobsLoader",
                    kA,
                    {kA},
                    {kOtherLoader},
                    {kOtherLoader},
                    false,
                    Kind::kWaiting,
                    nullptr},
        RestartCase{"AnotherJobRestarting",
                    kA,
                    {kA, kB},
                    {kB, kOtherLoader},
                    {},
                    true,
                    Kind::kWaiting,
                    nullptr},
        // Unplugged and plugged in again before it restarted, where no port tells: it will not
        // come as a loader, and one plugged in by hand meanwhile must not be taken for it.
        RestartCase{"PluggedInAgainAsApplication",
                    kA,
                    {kA},
                    {kReplugged},
                    {},
                    false,
                    Kind::kBackUnrestarted,
                    nullptr},
        RestartCase{"PluggedInAgainThenALoaderByHand",
                    kA,
                    {kA},
                    {kReplugged, kOtherLoader},
                    {},
                    false,
                    Kind::kBackUnrestarted,
                    nullptr},
        // With ports, only its port tells; other comings and goings do not matter.
        RestartCase{"ItsPort",
                    kPortA,
                    {kPortA, kB},
                    {kPortBLoader, kPortALoader},
                    {},
                    true,
                    Kind::kTaken,
                    "/dev/hidraw3"},
        RestartCase{"OnlyAnotherPort",
                    kPortA,
                    {kPortA},
                    {kPortBLoader},
                    {},
                    false,
                    Kind::kWaiting,
                    nullptr},
        RestartCase{"TwoOnItsPort",
                    kPortA,
                    {kPortA},
                    {kPortALoader, Entry("loader", "/dev/hidraw5", "1-1", 8)},
                    {},
                    false,
                    Kind::kUnsure,
                    nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// A wait for the loader over listings one every 100 ms, where no port is told: each listing
// but the last leaves the search waiting; the last tells `last`. A Windows listing may show the
// application entry of a device that has begun its restart once more before its loader, as a
// new appearance where the device was.
struct SearchCase {
  const char* name;
  std::vector<std::vector<PresentDevice>> listings;
  RestartFinding::Kind last;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<std::vector<PresentDevice>> Repeated(std::size_t times,
                                                 const std::vector<PresentDevice>& listing) {
  return std::vector<std::vector<PresentDevice>>(times, listing);
}

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, AnApplicationBackWhereTheDeviceWasCountsOnceItStays) {
  const SearchCase& c = GetParam();
  RestartSearch search({kA, kB}, kA, std::chrono::milliseconds(1000));
  const auto none = [](const PresentDevice&) { return false; };
  const std::chrono::steady_clock::time_point start{};
  for (std::size_t i = 0; i < c.listings.size(); ++i) {
    SCOPED_TRACE(i);
    const bool last = i + 1 == c.listings.size();
    const RestartFinding finding = search.Look(
        c.listings[i], none, false, start + std::chrono::milliseconds(100 * static_cast<int>(i)));
    EXPECT_EQ(finding.kind, last ? c.last : Kind::kWaiting);
    if (finding.kind == Kind::kTaken) {
      EXPECT_EQ(finding.loader.info.path, kOtherLoader.info.path);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRoster, Search,
    ::testing::Values(
        SearchCase{"ListedOnceMoreThenItsLoader",
                   {{kB}, {kReplugged, kB}, {kB}, {kB, kOtherLoader}},
                   Kind::kTaken},
        // Kept listed as it was: it has not left yet.
        SearchCase{"LingersThenItsLoader",
                   {{kA, kB}, {kA, kB}, {kA, kB}, {kB, kOtherLoader}},
                   Kind::kTaken},
        // Back twice, briefly, each time under a new appearance: each stay counts on its own.
        SearchCase{"BackTwiceBrieflyThenItsLoader",
                   {{kReplugged, kB},
                    {kReplugged, kB},
                    {kB},
                    {Entry("app", "/dev/hidraw0", "", 9), kB},
                    {kB, kOtherLoader}},
                   Kind::kTaken},
        // Plugged in again: told once it stayed the settling time, not before.
        SearchCase{"PluggedInAgainStays", Repeated(11, {kReplugged, kB}), Kind::kBackUnrestarted},
        // A loader beside an application back where the device was is never taken for it:
        // told at once, whether the loader came with it or after it.
        SearchCase{"BackWithALoader", {{kReplugged, kB, kOtherLoader}}, Kind::kBackUnrestarted},
        SearchCase{"BackThenALoaderBeside",
                   {{kB}, {kReplugged, kB}, {kReplugged, kB, kOtherLoader}},
                   Kind::kBackUnrestarted},
        // Two loaders are unsure, back or not.
        SearchCase{
            "BackThenTwoLoaders", {{kReplugged, kB}, {kB, kALoader, kOtherLoader}}, Kind::kUnsure}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceRoster, OneListingAPeriodAndOneOwnerADevice) {
  SimulatedDevices devices(std::vector<std::string>{"", ""});
  auto now = std::chrono::steady_clock::time_point{};
  DeviceRoster roster(*devices.backend, DeviceVendorId, std::chrono::milliseconds(100),
                      [&] { return now; });
  const auto first = roster.Latest();
  ASSERT_EQ(first->devices.size(), 2U);
  now += std::chrono::milliseconds(99);
  EXPECT_EQ(roster.Latest(), first);
  now += std::chrono::milliseconds(1);
  EXPECT_EQ(roster.Latest()->number, first->number + 1);

  const JobNumber one = roster.NewJob();
  const JobNumber two = roster.NewJob();
  const PresentDevice& device = first->devices[0];
  EXPECT_TRUE(roster.Claim(one, device));
  EXPECT_FALSE(roster.Claim(two, device));
  EXPECT_EQ(roster.Owner(device), one);
  roster.Release(one);
  EXPECT_FALSE(roster.Owner(device).has_value());
  EXPECT_TRUE(roster.Claimed(device));  // owned once: what it does next is that job's doing
  EXPECT_FALSE(roster.Claimed(first->devices[1]));
}

TEST(DeviceRoster, ALoneRestartWaitsForTheOthersAndHoldsThemOff) {
  SimulatedDevices devices(std::vector<std::string>{""});
  DeviceRoster roster(*devices.backend, DeviceVendorId);
  const JobNumber ported = roster.NewJob();
  const JobNumber lone = roster.NewJob();
  const JobNumber later = roster.NewJob();
  ASSERT_TRUE(roster.TryStartRestart(ported, DeviceRoster::Restart::kSideBySide));
  EXPECT_FALSE(roster.TryStartRestart(lone, DeviceRoster::Restart::kAlone));
  // A lone restart waits: none side by side starts before it.
  EXPECT_FALSE(roster.TryStartRestart(later, DeviceRoster::Restart::kSideBySide));
  roster.EndRestart(ported);
  ASSERT_TRUE(roster.TryStartRestart(lone, DeviceRoster::Restart::kAlone));
  EXPECT_FALSE(roster.TryStartRestart(later, DeviceRoster::Restart::kSideBySide));
  EXPECT_TRUE(roster.OthersRestarting(later));
  EXPECT_FALSE(roster.OthersRestarting(lone));
  roster.EndRestart(lone);
  EXPECT_TRUE(roster.TryStartRestart(later, DeviceRoster::Restart::kSideBySide));
  // A lone restart that gave up waiting (stopped) holds back nothing any more.
  const JobNumber gave_up = roster.NewJob();
  EXPECT_FALSE(roster.TryStartRestart(gave_up, DeviceRoster::Restart::kAlone));
  roster.EndRestart(gave_up);
  roster.EndRestart(later);
  EXPECT_TRUE(roster.TryStartRestart(roster.NewJob(), DeviceRoster::Restart::kSideBySide));
}

}  // namespace
}  // namespace quorvane::testing

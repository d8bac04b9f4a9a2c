// A station under random plugging, in the way distributed systems are tested in simulation: a
// seed fixes the devices (serials shared or not, ports told or not, modes, a device that never
// restarts, one unplugged mid-load) and a loader plugged in by hand at a random moment; one
// oracle judges every run. QUORVANE_SEEDS sets how many seeds run (`make soak` runs 10,000);
// a failure names its seed and prints every job's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "device/frames.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "tests/workflow_fixture.h"
#include "workflows/device_roster.h"
#include "workflows/station.h"

namespace quorvane::testing {
namespace {

constexpr const char* kList =
    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n0123456789012\tBook\r\n";

// What a seed makes of the station.
struct Plan {
  std::vector<SimulatedDevices::Shape> chosen;  // the devices the run is for
  std::vector<bool> faulty;                     // never restarts, or unplugged mid-load
  std::vector<bool> stays;                      // never restarts
  bool hand_loader = false;                     // a loader plugged in by hand while the run goes on
  std::string hand_words;
  int hand_after_ms = 0;

  std::string Describe() const {
    std::ostringstream out;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      out << "  device " << k << ": "
          << (chosen[k].first == sim::Mode::kLoader ? "loader" : "application") << " '"
          << chosen[k].second << "'\n";
    }
    if (hand_loader)
      out << "  by hand: loader '" << hand_words << "' after " << hand_after_ms << " ms\n";
    return out.str();
  }
};

Plan MakePlan(unsigned seed) {
  std::mt19937 random(seed);
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Plan plan;
  const int n = pick(2, 6);
  // A system tells ports for every device or for none (Windows); without ports, paths are
  // Windows' or hidraw's.
  const bool ports = chance(0.5);
  const std::string place = ports ? "" : chance(0.5) ? "port=,windows" : "port=";
  const auto serial = [&](int k) {
    switch (pick(0, 2)) {
      case 0:
        return std::string("serial=SAME");
      case 1:
        return "serial=S" + std::to_string(k);
      default:
        return std::string("noserial");
    }
  };
  for (int k = 0; k < n; ++k) {
    std::string words = serial(k);
    if (!place.empty()) words += "," + place;
    const bool loader = chance(0.3);
    const bool stays = !loader && chance(0.12);
    const bool unplugged = chance(0.12);
    if (stays) words += ",stay";
    if (unplugged) words += ",unplug@" + std::to_string(pick(10, 90));
    if (chance(0.3)) words += ",loaderserial=";
    plan.chosen.emplace_back(loader ? sim::Mode::kLoader : sim::Mode::kApplication, words);
    plan.faulty.push_back(stays || unplugged);
    plan.stays.push_back(stays);
  }
  plan.hand_loader = chance(0.4);
  plan.hand_words = (chance(0.5) ? std::string("serial=SAME") : std::string("serial=HAND")) +
                    (place.empty() ? "" : "," + place);
  plan.hand_after_ms = pick(0, 600);
  return plan;
}

// How many times the device was sent the erase of the sector an image begins in: once per load.
int ErasesOfFirstSector(sim::SimBus& bus, std::uint32_t address) {
  Report erase{};
  BuildEraseSector(erase, address);
  int count = 0;
  for (const auto& report : bus.host_reports()) {
    count += std::equal(erase.begin() + 1, erase.begin() + 8, report.begin() + 1) ? 1 : 0;
  }
  return count;
}

bool Holds(sim::SimBus& bus, const LookupImage& image) {
  const std::vector<std::uint8_t> flash = bus.flash();
  const auto region = image.DataRegion();
  return std::equal(region.begin(), region.end(), flash.begin() + image.FlashAddress());
}

// Runs one seed; empty when the oracle holds, else what went wrong.
std::string RunSeed(unsigned seed, const LookupImage& image) {
  const Plan plan = MakePlan(seed);
  std::vector<SimulatedDevices::Shape> shapes = plan.chosen;
  shapes.emplace_back(sim::Mode::kLoader, plan.hand_words);
  SimulatedDevices devices(shapes);
  const std::size_t hand = shapes.size() - 1;
  devices[hand].Unplug();
  DeviceRoster roster(*devices.backend, DeviceVendorId, std::chrono::milliseconds(5), {},
                      std::chrono::milliseconds(400));
  const StationChoice choice = ChooseStationDevices(roster, {}, true);
  std::ostringstream wrong;
  if (choice.chosen.size() != plan.chosen.size()) return "not every device was listed";
  StationSettings settings;
  settings.limits = Harness::kShortLimits;
  StopRequest stop;
  std::vector<std::unique_ptr<StationJob>> jobs;
  std::vector<RecordingOperator> ops(plan.chosen.size());
  for (const PresentDevice& device : choice.chosen) {
    jobs.push_back(std::make_unique<StationJob>(roster, settings, device, choice.present, stop));
  }
  std::jthread by_hand([&] {
    if (!plan.hand_loader) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(plan.hand_after_ms));
    devices[hand].Plug();
  });
  RunStation(
      jobs, StationTask::kLoad, &image, [&](std::size_t i) -> Operator& { return ops[i]; },
      [](int ms) { SleepPause(std::max(1, ms / 20)); });
  by_hand.join();

  for (std::size_t k = 0; k < jobs.size(); ++k) {
    sim::SimBus& bus = devices[k];
    const bool done = jobs[k]->report().Done();
    const std::string name = "device " + std::to_string(k) + ": ";
    if (done && !Holds(bus, image)) wrong << name << "reported done, its flash differs\n";
    if (ops[k].lamps.empty() || ops[k].lamps.back() != (done ? Lamp::Success : Lamp::Failure)) {
      wrong << name << "its lamp does not tell how it ended\n";
    }
    if (ErasesOfFirstSector(bus, image.FlashAddress()) > 1) wrong << name << "loaded twice\n";
    if (plan.stays[k] && done) wrong << name << "never restarted, yet reported done\n";
    if (!plan.faulty[k] && !plan.hand_loader && !done) {
      wrong << name << "nothing came between it and its loader, yet it failed\n";
    }
  }
  if (devices[hand].reports_from_host() != 0) wrong << "the loader plugged in by hand got frames\n";
  if (wrong.str().empty()) return {};
  std::ostringstream trace;
  trace << "seed " << seed << ":\n" << plan.Describe() << wrong.str();
  for (std::size_t k = 0; k < ops.size(); ++k) {
    trace << "-- device " << k << " (" << jobs[k]->name() << ")\n";
    for (const std::string& line : ops[k].log) trace << "   " << line << "\n";
  }
  return trace.str();
}

TEST(RandomStation, EveryDeviceEndsHoldingTheListOrFailedInItsOwnWords) {
  TempDir dir;
  LookupImage image;
  RecordingOperator op;
  const std::atomic<bool> require{true};
  ASSERT_EQ(ConvertList(dir.Write("list.txt", kList), require, op, image),
            ConversionResult::kConverted);
  const char* seeds = std::getenv("QUORVANE_SEEDS");
  const char* first = std::getenv("QUORVANE_FIRST_SEED");
  const unsigned count = seeds != nullptr ? static_cast<unsigned>(std::atoi(seeds)) : 12;
  const unsigned from = first != nullptr ? static_cast<unsigned>(std::atoi(first)) : 1;
  for (unsigned seed = from; seed < from + count; ++seed) {
    const std::string failure = RunSeed(seed, image);
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

}  // namespace
}  // namespace quorvane::testing

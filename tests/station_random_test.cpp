// A station under random plugging, in the way distributed systems are tested in simulation: a
// seed fixes the task (load, verify or erase every device), the devices (serials shared or not,
// ports told or not, listed or not while they restart, modes, what each holds, a device that
// never restarts, one unplugged or stalled mid-transfer), a loader plugged in by hand and a
// stop request, each at a random moment; one oracle judges every run. The devices and the
// station run by one virtual clock with the program's own limits and pauses: a minute's wait in
// vain costs no real time. QUORVANE_SEEDS sets how many seeds run (`make soak` runs 10,000); a
// failure names its seed and prints every job's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "device/frames.h"
#include "sim/virtual_clock.h"
#include "tests/random_station.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "tests/workflow_fixture.h"
#include "workflows/device_roster.h"
#include "workflows/job_line.h"
#include "workflows/station.h"

namespace quorvane::testing {
namespace {

// What a seed makes of the station.
struct Plan {
  StationTask task = StationTask::kLoad;
  std::vector<SimulatedDevices::Shape> chosen;  // the devices the run is for
  std::vector<bool> faulty;                     // never restarts, unplugged or stalled
  std::vector<bool> stays;                      // never restarts
  std::vector<bool> holds;                      // holds the list before the run
  bool hand_loader = false;                     // a loader plugged in by hand while the run goes on
  std::string hand_words;
  int hand_after_ms = 0;
  bool stop = false;  // a stop request (Ctrl+C) while the run goes on
  int stop_after_ms = 0;

  std::string Describe() const {
    std::ostringstream out;
    out << "  " << TaskWord(task) << " every device\n";
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      out << "  device " << k << ": "
          << (chosen[k].first == sim::Mode::kLoader ? "loader" : "application") << " '"
          << chosen[k].second << "'" << (holds[k] ? ", holds the list" : "") << "\n";
    }
    if (hand_loader)
      out << "  by hand: loader '" << hand_words << "' after " << hand_after_ms << " ms\n";
    if (stop) out << "  stop requested after " << stop_after_ms << " ms\n";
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
  const int task = pick(0, 3);
  plan.task = task <= 1   ? StationTask::kLoad
              : task == 2 ? StationTask::kVerify
                          : StationTask::kErase;
  const int n = pick(2, 6);
  // A system tells ports for every device or for none (Windows); without ports, paths are
  // Windows' or hidraw's.
  const bool ports = chance(0.5);
  const std::string place = ports ? "" : chance(0.5) ? "port=,windows" : "port=";
  // A listing may show a restarting device's application entry still, or once more after one
  // that missed it, as Windows' may; with ports told or none.
  const int listing = pick(0, 3);
  const std::string while_restarting = listing == 1 ? ",linger" : listing == 2 ? ",relist" : "";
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
    // Each answer takes 2 ms, so that a transfer takes time a stop or a plug can fall into.
    std::string words = serial(k) + ",delay=2";
    if (!place.empty()) words += "," + place;
    words += while_restarting;
    const bool loader = chance(0.3);
    const bool stays = !loader && chance(0.12);
    const bool unplugged = chance(0.1);
    const bool stalled = !unplugged && chance(0.08);
    if (stays) words += ",stay";
    if (unplugged) words += ",unplug@" + std::to_string(pick(10, 90));
    if (stalled) words += ",stall@" + std::to_string(pick(10, 90));
    if (chance(0.3)) words += ",loaderserial=";
    plan.chosen.emplace_back(loader ? sim::Mode::kLoader : sim::Mode::kApplication, words);
    plan.faulty.push_back(stays || unplugged || stalled);
    plan.stays.push_back(stays);
    plan.holds.push_back(plan.task == StationTask::kErase ||
                         (plan.task == StationTask::kVerify && chance(0.5)));
  }
  plan.hand_loader = chance(0.4);
  plan.hand_words = (chance(0.5) ? std::string("serial=SAME") : std::string("serial=HAND")) +
                    (place.empty() ? "" : "," + place);
  plan.hand_after_ms = pick(0, 3000);
  plan.stop = chance(0.15);
  plan.stop_after_ms = pick(0, 3000);
  return plan;
}

// What is wrong with how device k's job ended, by the one oracle; empty when nothing is.
std::string Judge(const Plan& plan, std::size_t k, const JobReport& report,
                  const RecordingOperator& op, sim::SimBus& bus, const LookupImage& image) {
  std::ostringstream wrong;
  const std::vector<std::uint8_t> flash = bus.flash();
  const bool done = report.Done();
  const int erases = ErasesOfFirstSector(bus, image.FlashAddress());
  if (op.lamps.empty() || op.lamps.back() != (done ? Lamp::Success : Lamp::Failure)) {
    wrong << "its lamp does not tell how it ended; ";
  }
  if (report.found && report.found->path != report.job_path && report.found->path != bus.path()) {
    wrong << "its report names " << report.found->path << "; ";
  }
  if (plan.stays[k] && done) wrong << "never restarted, yet reported done; ";
  if (!report.changed && report.ending == JobEnding::kStopped &&
      Holds(flash, image) != plan.holds[k]) {
    wrong << "stopped before any change, yet its flash changed; ";
  }
  switch (plan.task) {
    case StationTask::kLoad:
      if (done && !Holds(flash, image)) wrong << "reported done, its flash differs; ";
      if (erases > 1) wrong << "loaded twice; ";
      break;
    case StationTask::kVerify:
      if (erases > 0 || Holds(flash, image) != plan.holds[k]) wrong << "written by a verify; ";
      if (done && !plan.holds[k]) wrong << "reported the same, yet it does not hold the list; ";
      if (report.ending == JobEnding::kDifferent && plan.holds[k]) {
        wrong << "reported different, yet it holds the list; ";
      }
      break;
    case StationTask::kErase:
      if (done && !Erased(flash, image)) wrong << "reported erased, its flash is not; ";
      if (erases > 1) wrong << "erased twice; ";
      break;
    case StationTask::kRead:
      break;
  }
  // Where nothing came between a device and its job, the job did what it was for.
  const bool ended_well = done || (plan.task == StationTask::kVerify && !plan.holds[k] &&
                                   report.ending == JobEnding::kDifferent);
  if (!plan.faulty[k] && !plan.hand_loader && !plan.stop && !ended_well) {
    wrong << "nothing came between it and its loader, yet it failed; ";
  }
  return wrong.str();
}

// Runs one seed; empty when the oracle holds, else what went wrong.
std::string RunSeed(unsigned seed, const LookupImage& image) {
  const Plan plan = MakePlan(seed);
  TempDir dir;
  sim::VirtualClock clock;
  std::vector<SimulatedDevices::Shape> shapes = plan.chosen;
  shapes.emplace_back(sim::Mode::kLoader, plan.hand_words);
  std::vector<std::string> flashes;
  for (std::size_t k = 0; k < plan.chosen.size(); ++k) {
    flashes.push_back(plan.holds[k] ? FlashHolding(dir, k, image) : std::string());
  }
  SimulatedDevices devices(shapes, flashes, &clock);
  const std::size_t hand = shapes.size() - 1;
  devices[hand].Unplug();
  Station station(*devices.backend, StationSettings{});
  const StationChoice choice = ChooseStationDevices(station.roster(), {}, true);
  if (choice.chosen.size() != plan.chosen.size()) return "not every device was listed";
  station.SetUp(choice, {});
  std::vector<RecordingOperator> ops(plan.chosen.size());
  // The hand and the stop request act at their moments of the same clock.
  const auto at = [&](bool planned, int ms, std::function<void()> act) {
    return std::jthread(
        [&clock, planned, ms, act = std::move(act)](ClockMember member) {
          member.Bind();
          if (!planned) return;
          clock.SleepFor(std::chrono::milliseconds(ms));
          act();
        },
        ClockMember(clock));
  };
  std::jthread by_hand = at(plan.hand_loader, plan.hand_after_ms, [&] { devices[hand].Plug(); });
  std::jthread stopper =
      at(plan.stop, plan.stop_after_ms, [&] { station.stop().requested = true; });
  const std::vector<JobReport> reports =
      station.Run(plan.task, &image, [&](std::size_t i) -> Operator& { return ops[i]; });
  by_hand.join();
  stopper.join();

  std::ostringstream wrong;
  for (std::size_t k = 0; k < reports.size(); ++k) {
    const std::string judged = Judge(plan, k, reports[k], ops[k], devices[k], image);
    if (!judged.empty()) wrong << "device " << k << ": " << judged << "\n";
  }
  if (devices[hand].reports_from_host() != 0) wrong << "the loader plugged in by hand got frames\n";
  if (wrong.str().empty()) return {};
  std::ostringstream trace;
  trace << "seed " << seed << " (" << clock.Elapsed().count() << " ms on its clock):\n"
        << plan.Describe() << wrong.str();
  for (std::size_t k = 0; k < ops.size(); ++k) {
    trace << "-- device " << k << " (" << reports[k].name << ")\n";
    for (const std::string& line : ops[k].log) trace << "   " << line << "\n";
  }
  return trace.str();
}

TEST(RandomStation, EveryDeviceEndsAsItsReportSaysOrFailedInItsOwnWords) {
  const LookupImage image = RandomListImage();
  const SeedRange seeds = Seeds();
  for (unsigned seed = seeds.from; seed < seeds.from + seeds.count; ++seed) {
    const std::string failure = RunSeed(seed, image);
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

}  // namespace
}  // namespace quorvane::testing

// A watching station under random plugging: a seed fixes the devices (serials shared or not,
// ports told or not, listed or not while they restart, present at the start or plugged in
// later, in their application or their loader, one that never restarts, one unplugged for good
// mid-load, one pulled out and plugged in again during its restart, its write or long after its
// load) and when each is plugged in, and now and then an operator's stop. Everything runs by
// one virtual clock with the program's own limits: a seed's two minutes cost milliseconds. The
// oracle: every device plugged in ends holding the list unless its own fault or the stop
// stopped it, none is loaded more often than it was plugged in, no job starts after the stop,
// and every job's lamp tells how it ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/virtual_clock.h"
#include "tests/random_station.h"
#include "tests/sim_devices.h"
#include "tests/workflow_fixture.h"
#include "workflows/armed.h"

namespace quorvane::testing {
namespace {

struct WatchPlan {
  bool ports = false;  // the system tells USB ports
  std::vector<SimulatedDevices::Shape> devices;
  std::vector<int> plug_at;     // ms after arming; 0: present from the start
  std::vector<int> replug_at;   // pulled out then; 0: never
  std::vector<int> back_after;  // plugged in again this long after it was pulled out
  std::vector<bool> faulty;     // never restarts, or unplugged for good mid-load
  int stays = 0;                // devices that never restart
  int stop_at = 0;              // ms after arming the operator stops the watch; 0: never

  std::string Describe() const {
    std::ostringstream out;
    for (std::size_t k = 0; k < devices.size(); ++k) {
      out << "  device " << k << ": "
          << (devices[k].first == sim::Mode::kLoader ? "loader" : "application") << " '"
          << devices[k].second << "', plugged in at " << plug_at[k] << " ms";
      if (replug_at[k] > 0) {
        out << ", out at " << replug_at[k] << " ms and back " << back_after[k] << " ms later";
      }
      out << "\n";
    }
    if (stop_at > 0) out << "  stopped at " << stop_at << " ms\n";
    return out.str();
  }
};

WatchPlan MakeWatchPlan(unsigned seed) {
  std::mt19937 random(seed);
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  WatchPlan plan;
  plan.ports = chance(0.5);
  const std::string place = plan.ports ? "" : chance(0.5) ? ",port=,windows" : ",port=";
  // Listed still while they restart, as in Windows' listings.
  const std::string while_restarting = chance(0.3) ? ",linger" : "";
  const int n = pick(1, 5);
  for (int k = 0; k < n; ++k) {
    const int serial = pick(0, 2);
    std::string words = serial == 0   ? "serial=SAME"
                        : serial == 1 ? "serial=S" + std::to_string(k)
                                      : "noserial";
    words += ",delay=2" + place + while_restarting;
    const bool loader = chance(0.3);
    const bool stays = !loader && chance(0.1);
    const bool unplugged = chance(0.1);
    if (stays) words += ",stay";
    if (unplugged) words += ",unplug@" + std::to_string(pick(10, 90));
    if (chance(0.3)) words += ",loaderserial=";
    plan.devices.emplace_back(loader ? sim::Mode::kLoader : sim::Mode::kApplication, words);
    plan.plug_at.push_back(chance(0.3) ? 0 : pick(1, 20000));
    // During its restart or its write, or once it was loaded and left in its loader: a hand
    // takes longer than a listing, so the device is seen gone even where no port is told.
    const int out = chance(0.5) ? pick(50, 3000) : pick(6000, 25000);
    plan.replug_at.push_back(chance(0.25) ? plan.plug_at.back() + out : 0);
    plan.back_after.push_back(chance(0.5) ? 1000 : pick(200, 8000));
    plan.faulty.push_back(stays || unplugged);
    plan.stays += stays ? 1 : 0;
  }
  // Between two of the watch's looks, which come every 500 ms: whether a look that runs at the
  // very moment of the stop may still start a job is no question of the oracle's.
  if (chance(0.15)) plan.stop_at = pick(0, 60) * 500 + 250;
  return plan;
}

// Keeps every job's operator and report, from the watch's threads, and whether a job started
// after the stop was asked for.
class Kept : public ArmedObserver {
 public:
  explicit Kept(const StopRequest& stop) : stop_(stop) {}
  void Added(const PresentDevice&, const std::string&, Arrival) override {}
  void Removed(const PresentDevice&, const std::string&) override {}
  void ListChanged(const PreparedList&) override {}
  Operator& Started(std::size_t index, const StationJob&) override {
    std::lock_guard lock(mutex_);
    if (stop_.Requested()) started_after_stop_ = true;
    EXPECT_EQ(index, ops_.size());
    ops_.push_back(std::make_unique<RecordingOperator>());
    reports_.emplace_back();
    return *ops_.back();
  }
  void Ended(std::size_t index, const JobReport& report) override {
    std::lock_guard lock(mutex_);
    reports_.at(index) = report;
  }

  // In the order the jobs started.
  std::vector<std::unique_ptr<RecordingOperator>> ops_;
  std::vector<JobReport> reports_;
  bool started_after_stop_ = false;

 private:
  const StopRequest& stop_;
  std::mutex mutex_;
};

// Whether a job began on device k: /dev/hidraw-sim(k), or a Windows path with its number.
bool BeganOn(const JobReport& report, std::size_t k) {
  const std::string n = std::to_string(k);
  return report.job_path == "/dev/hidraw-sim" + n ||
         report.job_path.find("&" + n + "#") != std::string::npos;
}

std::string RunWatchSeed(unsigned seed, const LookupImage& image) {
  const WatchPlan plan = MakeWatchPlan(seed);
  sim::VirtualClock clock;
  SimulatedDevices devices(plan.devices, {}, &clock);
  int last = 0;
  for (std::size_t k = 0; k < plan.devices.size(); ++k) {
    if (plan.plug_at[k] > 0) devices[k].Unplug();
    last = std::max({last, plan.plug_at[k], plan.replug_at[k] + plan.back_after[k]});
  }
  std::vector<std::jthread> hands;
  for (std::size_t k = 0; k < plan.devices.size(); ++k) {
    std::vector<int> moments;
    if (plan.plug_at[k] > 0) moments.push_back(plan.plug_at[k]);
    if (plan.replug_at[k] > 0)
      moments.insert(moments.end(), {plan.replug_at[k], plan.replug_at[k] + plan.back_after[k]});
    hands.push_back(At(clock, moments, [&, k, first_plug = plan.plug_at[k] > 0](std::size_t i) {
      // Plugged in, pulled out, plugged in again, in that order from where it starts.
      if ((i % 2 == 0) == first_plug) {
        devices[k].Plug();
      } else {
        devices[k].Unplug();
      }
    }));
  }
  ArmedOptions options;
  // Time for the last device's job after every wait in vain for a loader, which where no port
  // is told hold the others' restarts back one after the other.
  options.timeout = std::chrono::milliseconds(last + 30000 + 65000 * (plan.stays + 1));
  Station station(*devices.backend, StationSettings{});
  Kept kept(station.stop());
  std::vector<std::jthread> operators;
  if (plan.stop_at > 0) {
    operators.push_back(
        At(clock, {plan.stop_at}, [&](std::size_t) { station.stop().requested = true; }));
  }
  const ArmedEnd end = RunArmed(station, ListOf(image), options, kept);
  for (std::jthread& hand : hands) hand.join();
  for (std::jthread& stopping : operators) stopping.join();

  std::ostringstream wrong;
  const ArmedEnd expected = plan.stop_at > 0 ? ArmedEnd::kStopped : ArmedEnd::kTimeout;
  if (end != expected) wrong << "the watch did not end at its time-out or its stop\n";
  if (kept.started_after_stop_) wrong << "a job started after the stop\n";
  for (std::size_t k = 0; k < plan.devices.size(); ++k) {
    const std::vector<std::uint8_t> flash = devices[k].flash();
    const int plugs = plan.replug_at[k] > 0 ? 2 : 1;
    // Where no port is told, a device restarting while another arrives cannot be told for sure
    // and is left in its loading mode, in its job's own words.
    const bool unsure =
        !plan.ports &&
        std::any_of(kept.reports_.begin(), kept.reports_.end(), [&](const JobReport& r) {
          return BeganOn(r, k) && r.ending == JobEnding::kIndistinct;
        });
    if (!plan.faulty[k] && !unsure && plan.stop_at == 0 && !Holds(flash, image)) {
      wrong << "device " << k << ": not loaded\n";
    }
    if (ErasesOfFirstSector(devices[k], image.FlashAddress()) > plugs) {
      wrong << "device " << k << ": loaded more often than it was plugged in\n";
    }
  }
  for (std::size_t j = 0; j < kept.reports_.size(); ++j) {
    const auto& lamps = kept.ops_[j]->lamps;
    if (lamps.empty() ||
        lamps.back() != (kept.reports_[j].Done() ? Lamp::Success : Lamp::Failure)) {
      wrong << "job " << j << ": its lamp does not tell how it ended\n";
    }
  }
  if (wrong.str().empty()) return {};
  std::ostringstream trace;
  trace << "seed " << seed << " (" << clock.Elapsed().count() << " ms on its clock):\n"
        << plan.Describe() << wrong.str();
  for (std::size_t j = 0; j < kept.ops_.size(); ++j) {
    trace << "-- job " << j << " (" << kept.reports_[j].name << ")\n";
    for (const std::string& line : kept.ops_[j]->log) trace << "   " << line << "\n";
  }
  return trace.str();
}

TEST(RandomWatch, EveryDevicePluggedInEndsHoldingTheListOrFailedInItsOwnWords) {
  const LookupImage image = RandomListImage();
  const SeedRange seeds = Seeds();
  for (unsigned seed = seeds.from; seed < seeds.from + seeds.count; ++seed) {
    const std::string failure = RunWatchSeed(seed, image);
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

}  // namespace
}  // namespace quorvane::testing

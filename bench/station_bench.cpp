// Several devices at once, and a load that finds its list already on the device: what they
// cost next to one load, with every device answering 1 ms after each report.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "base/silent_operator.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/patterned_image.h"
#include "workflows/station.h"

namespace quorvane {
namespace {

constexpr std::chrono::milliseconds kReply{1};

// N loaders side by side, loaded at once; the seconds it took. `skip_same` loads each twice
// and times the second, which finds the list already there.
double StationLoad(std::size_t n, const LookupImage& image, bool skip_same) {
  std::vector<std::unique_ptr<sim::SimBus>> buses;
  std::vector<sim::SimBus*> pointers;
  for (std::size_t k = 0; k < n; ++k) {
    sim::BusSettings settings = sim::NthDevice(static_cast<int>(k) + 1, sim::Mode::kLoader);
    settings.reply_delay = kReply;
    buses.push_back(std::make_unique<sim::SimBus>(settings));
    pointers.push_back(buses.back().get());
  }
  sim::SimBackend backend(pointers);
  DeviceRoster table(backend, DeviceVendorId);
  const StationChoice choice = ChooseStationDevices(table, {}, true);
  StopRequest stop;
  std::vector<SilentOperator> ops(n);
  const auto run = [&](bool same) {
    std::vector<std::unique_ptr<StationJob>> jobs;
    for (const PresentDevice& device : choice.chosen) {
      jobs.push_back(
          std::make_unique<StationJob>(table, StationSettings{}, device, choice.present, stop));
      jobs.back()->state.skip_same = same;
    }
    const auto start = std::chrono::steady_clock::now();
    RunStation(jobs, StationTask::kLoad, &image,
               [&](std::size_t i) -> Operator& { return ops[i]; });
    for (const auto& job : jobs) benchmark::DoNotOptimize(job->report().Done());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  if (skip_same) run(false);
  return run(skip_same);
}

// The wall time of N loads at once over that of one: 1 where they truly run side by side.
void BM_StationLoad(benchmark::State& state) {
  const auto image = sim::PatternedImage(4096);
  const auto n = static_cast<std::size_t>(state.range(0));
  const double one = StationLoad(1, *image, false);
  double seconds = 0;
  for (auto _ : state) {
    const double run = StationLoad(n, *image, false);
    state.SetIterationTime(run);
    seconds += run;
  }
  state.counters["station_ratio"] = seconds / static_cast<double>(state.iterations()) / one;
}
BENCHMARK(BM_StationLoad)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A skip-if-same load of the list the device holds, over a full load of it.
void BM_SkipSame(benchmark::State& state) {
  const auto image = sim::PatternedImage(4096);
  double full = 0;
  double skipped = 0;
  for (auto _ : state) {
    full += StationLoad(1, *image, false);
    const double run = StationLoad(1, *image, true);
    state.SetIterationTime(run);
    skipped += run;
  }
  state.counters["skip_ratio"] = skipped / full;
}
BENCHMARK(BM_SkipSame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane

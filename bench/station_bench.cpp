// Several devices at once, a load that finds its list already on the device, and an update
// that writes only the sectors that differ: what they cost next to one load, with every device
// answering 1 ms after each report.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/silent_operator.h"
#include "convert/barcode_list.h"
#include "convert/conversion.h"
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

// One line of a maximal list: its barcode and the price in it.
struct Line {
  std::string barcode;
  int cents = 0;
};

// A maximal list, as head office sends it: 2000 barcodes (or `count`) in key order, each line
// padded so the file comes close to its size limit; the price lies within the 200 bytes of the
// record the image keeps. Converted as a load converts it.
std::unique_ptr<LookupImage> MaxImage(const std::vector<Line>& lines) {
  std::string text = "Barcode\tName\tPrice\tDescription\r\n";
  const std::size_t per_line = (MaxListFileSize - text.size()) / MaxBarcodeCount;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int cents = lines[i].cents;
    std::string line = lines[i].barcode + "\tItem " + std::to_string(i) + "\t" +
                       std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                       std::to_string(cents % 10) + "\t";
    line += std::string(per_line - line.size() - 2, 'd');
    text += line + "\r\n";
  }
  const auto file = std::filesystem::temp_directory_path() / "quorvane-bench-update-list.txt";
  std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
  auto image = std::make_unique<LookupImage>();
  SilentOperator op;
  const std::atomic<bool> require_13_digits = true;
  if (ConvertList(file.string(), require_13_digits, op, *image) != ConversionResult::kConverted) {
    return nullptr;
  }
  std::filesystem::remove(file);
  return image;
}

std::vector<Line> MaxLines(std::mt19937_64& random, std::size_t count) {
  std::vector<Line> lines;
  while (lines.size() < count) {
    while (lines.size() < count) {
      lines.push_back({std::to_string(2000000000000ull + random() % 7999999999999ull),
                       1000 + static_cast<int>(random() % 9000)});
    }
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.barcode < b.barcode; });
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const Line& a, const Line& b) { return a.barcode == b.barcode; }),
                lines.end());
  }
  return lines;
}

// The seconds one loader holding `before` takes to be loaded with `after`.
double OneLoad(const LookupImage& before, const LookupImage& after, bool skip_same) {
  sim::BusSettings settings = sim::NthDevice(1, sim::Mode::kLoader);
  settings.reply_delay = kReply;
  sim::SimBus bus(settings);
  sim::SimBackend backend(std::vector<sim::SimBus*>{&bus});
  DeviceRoster table(backend, DeviceVendorId);
  const StationChoice choice = ChooseStationDevices(table, {}, true);
  StopRequest stop;
  SilentOperator op;
  const auto run = [&](const LookupImage& image, bool same) {
    std::vector<std::unique_ptr<StationJob>> jobs;
    jobs.push_back(std::make_unique<StationJob>(table, StationSettings{}, choice.chosen.front(),
                                                choice.present, stop));
    jobs.back()->state.skip_same = same;
    const auto start = std::chrono::steady_clock::now();
    RunStation(jobs, StationTask::kLoad, &image, [&](std::size_t) -> Operator& { return op; });
    benchmark::DoNotOptimize(jobs.back()->report().Done());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  run(before, false);
  return run(after, skip_same);
}

// An update of a device holding `before` to `after`, over a plain load of `after` onto the same.
void TimeUpdate(benchmark::State& state, const LookupImage& before, const LookupImage& after) {
  double full = 0;
  double updated = 0;
  for (auto _ : state) {
    full += OneLoad(before, after, false);
    const double run = OneLoad(before, after, true);
    state.SetIterationTime(run);
    updated += run;
  }
  state.counters["update_ratio"] = updated / full;
}

// 1 % of the prices of a maximal list changed, the same lengths: one supplier's 20 articles,
// whose barcodes share its prefix and so lie side by side in the image.
void BM_UpdateSmallChange(benchmark::State& state) {
  std::mt19937_64 random(42);
  std::vector<Line> lines = MaxLines(random, MaxBarcodeCount);
  const auto before = MaxImage(lines);
  const std::size_t first = lines.size() / 2;
  for (std::size_t i = first; i < first + lines.size() / 100; ++i) {
    lines[i].cents = 1000 + (lines[i].cents - 1000 + 500) % 9000;
  }
  const auto after = MaxImage(lines);
  if (!before || !after) return state.SkipWithError("list refused");
  TimeUpdate(state, *before, *after);
}
BENCHMARK(BM_UpdateSmallChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The same share of prices, spread over the whole list at random: most sectors hold one of
// them. Shown beside the one above for what it costs; reading is half of a load.
void BM_UpdateScatteredChange(benchmark::State& state) {
  std::mt19937_64 random(43);
  std::vector<Line> lines = MaxLines(random, MaxBarcodeCount);
  const auto before = MaxImage(lines);
  for (std::size_t k = 0; k < lines.size() / 100; ++k) {
    Line& line = lines[random() % lines.size()];
    line.cents = 1000 + (line.cents - 1000 + 500) % 9000;
  }
  const auto after = MaxImage(lines);
  if (!before || !after) return state.SkipWithError("list refused");
  TimeUpdate(state, *before, *after);
}
BENCHMARK(BM_UpdateScatteredChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// One barcode inserted near the start of a maximal list: everything after it moves.
void BM_UpdateShifted(benchmark::State& state) {
  std::mt19937_64 random(44);
  std::vector<Line> lines = MaxLines(random, MaxBarcodeCount - 1);
  const auto before = MaxImage(lines);
  lines.insert(lines.begin() + 3, Line{lines[2].barcode.substr(0, 12) + "9", 1234});
  std::sort(lines.begin(), lines.end(),
            [](const Line& a, const Line& b) { return a.barcode < b.barcode; });
  const auto after = MaxImage(lines);
  if (!before || !after) return state.SkipWithError("list refused");
  TimeUpdate(state, *before, *after);
}
BENCHMARK(BM_UpdateShifted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quorvane

// The download and the verification against the simulated device: how many frame operations
// per second the host side manages when the device answers at once, and how close it comes to
// the ideal when each answer takes 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/silent_operator.h"
#include "convert/lookup_image.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/patterned_image.h"
#include "workflows/app_state.h"
#include "workflows/download.h"
#include "workflows/read_back.h"

namespace quorvane {
namespace {

// The largest image the builder makes: 2000 barcodes with 200-byte records.
std::unique_ptr<LookupImage> MaxImage() {
  BarcodeList entries;
  for (std::size_t i = 0; i < MaxBarcodeCount; ++i) {
    entries.push_back({MakeBarcodeKey(std::to_string(1000000000000ull + i * 7)),
                       std::string(MaxRecordLength, static_cast<char>('a' + i % 26)),
                       static_cast<int>(i + 2)});
  }
  auto image = std::make_unique<LookupImage>();
  BuildLookupImage(entries, *image);
  return image;
}

enum class Pass { kDownload, kVerify };

double RunPass(Pass pass, const LookupImage& image, std::chrono::microseconds reply_delay,
               long& frames) {
  sim::BusSettings settings;
  settings.mode = sim::Mode::kLoader;
  settings.reply_delay = reply_delay;
  sim::SimBus bus(settings);
  // The same write path as on Linux, where the link bounds each write itself.
  sim::SimBackend backend(bus, /*writes_may_block=*/true);
  AppState state(backend);
  SilentOperator op;
  LinkSession session{state.link, state.buffers, op};
  const auto start = std::chrono::steady_clock::now();
  if (pass == Pass::kDownload) {
    const DownloadResult result = DownloadImage(session, image);
    benchmark::DoNotOptimize(result);
  } else {
    const VerifyOutcome outcome = VerifyImage(session, image);
    benchmark::DoNotOptimize(outcome);
  }
  const auto stop = std::chrono::steady_clock::now();
  frames = bus.reports_from_host();
  return std::chrono::duration<double>(stop - start).count();
}

// Runs the pass once per iteration; returns frames and seconds over all of them.
std::pair<long, double> Repeat(benchmark::State& state, Pass pass, const LookupImage& image,
                               std::chrono::microseconds reply_delay) {
  long frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    long run_frames = 0;
    const double run = RunPass(pass, image, reply_delay, run_frames);
    state.SetIterationTime(run);
    frames += run_frames;
    seconds += run;
  }
  return {frames, seconds};
}

void BM_DownloadMaxImage(benchmark::State& state) {
  const auto [frames, seconds] =
      Repeat(state, Pass::kDownload, *MaxImage(), std::chrono::microseconds(0));
  state.counters["frames_per_second"] = static_cast<double>(frames) / seconds;
}
BENCHMARK(BM_DownloadMaxImage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Download1ms(benchmark::State& state) {
  const auto [frames, seconds] =
      Repeat(state, Pass::kDownload, *sim::PatternedImage(4096), std::chrono::milliseconds(1));
  state.counters["ideal_ratio"] = seconds / (static_cast<double>(frames) * 0.001);
}
BENCHMARK(BM_Download1ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One read per chunk and no erase: on a device answering in 1 ms, a verification takes about
// half of a load of the same image (compare its time with BM_Download1ms's).
void BM_VerifyMaxImage(benchmark::State& state) {
  const auto [frames, seconds] =
      Repeat(state, Pass::kVerify, *MaxImage(), std::chrono::microseconds(0));
  state.counters["frames_per_second"] = static_cast<double>(frames) / seconds;
}
BENCHMARK(BM_VerifyMaxImage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Verify1ms(benchmark::State& state) {
  const auto [frames, seconds] =
      Repeat(state, Pass::kVerify, *sim::PatternedImage(4096), std::chrono::milliseconds(1));
  state.counters["ideal_ratio"] = seconds / (static_cast<double>(frames) * 0.001);
}
BENCHMARK(BM_Verify1ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorvane

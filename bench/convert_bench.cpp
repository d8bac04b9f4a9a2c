// Conversion of a maximal barcode list: the real path, the literal baseline and the floor
// (only reading the file and copying an image of the same size).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/silent_operator.h"
#include "bench/literal_convert.h"
#include "convert/barcode_list.h"
#include "convert/conversion.h"
#include "convert/key_order.h"
#include "convert/lookup_image.h"

namespace quorvane {
namespace {

// 2000 distinct 13-digit barcodes in random order, lines padded so the file comes close to
// the 768000-byte limit; most records run past the 200 bytes the image keeps.
const std::string& MaxListPath() {
  static const std::string path = [] {
    std::mt19937_64 random(2000);
    std::string text = "Barcode\tName\tDepartment\tPrice\tDescription\r\n";
    const std::size_t per_line = (MaxListFileSize - text.size()) / MaxBarcodeCount;
    for (std::size_t i = 0; i < MaxBarcodeCount; ++i) {
      std::string line = std::to_string(1000000000000ull + (random() % 8999999999999ull));
      line = line.substr(0, 13) + "\tItem " + std::to_string(i) + "\tDept " +
             std::to_string(random() % 40) + "\t" + std::to_string(random() % 100) + ".99\t";
      line += std::string(per_line - line.size() - 2, 'd');
      text += line + "\r\n";
    }
    const auto file = std::filesystem::temp_directory_path() / "quorvane-bench-max-list.txt";
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    return file.string();
  }();
  return path;
}

// Times `convert` (the list's path, the 13-digit setting, an operator, the image to build) on
// the largest list, the image cleared before each run.
template <class Convert>
void TimeConversion(benchmark::State& state, Convert convert) {
  const std::string& path = MaxListPath();
  SilentOperator op;
  const std::atomic<bool> require_13_digits = true;
  auto image = std::make_unique<LookupImage>();
  for (auto _ : state) {
    image->Clear();
    if (!convert(path, require_13_digits, op, *image)) state.SkipWithError("list rejected");
    benchmark::DoNotOptimize(image->bytes().data());
  }
}

void BM_ConvertMaxList(benchmark::State& state) {
  TimeConversion(state, [](const std::string& path, const std::atomic<bool>& require, Operator& op,
                           LookupImage& image) {
    return ConvertList(path, require, op, image) == ConversionResult::kConverted;
  });
}
BENCHMARK(BM_ConvertMaxList)->Unit(benchmark::kMicrosecond);

std::string ReadAll(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::string text(MaxListFileSize, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

void BM_ConvertMaxListLiteral(benchmark::State& state) {
  TimeConversion(state, [](const std::string& path, const std::atomic<bool>& require, Operator& op,
                           LookupImage& image) {
    const std::string text = ReadAll(path);
    auto entries = ParseBarcodeList(text, require, op, bench::PairwiseDuplicateScan);
    if (!entries) return false;
    bench::BubbleSortEntries(*entries);
    BuildLookupImage(*entries, image);
    return true;
  });
}
BENCHMARK(BM_ConvertMaxListLiteral)->Unit(benchmark::kMicrosecond);

void BM_ConvertFloor(benchmark::State& state) {
  const std::string& path = MaxListPath();
  const std::vector<std::uint8_t> source(1316 + 17 * 2000 + 201 * 2000, 0x5A);
  std::vector<std::uint8_t> target(LookupImageSize, 0xFF);
  for (auto _ : state) {
    const std::string text = ReadAll(path);
    benchmark::DoNotOptimize(text.data());
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertFloor)->Unit(benchmark::kMicrosecond);

// Ordering the keys of 2000 random 13-digit barcodes, as conversion and the duplicate search do.
void BM_OrderByKey(benchmark::State& state) {
  std::mt19937_64 random(2000);
  BarcodeList entries(MaxBarcodeCount);
  for (BarcodeEntry& entry : entries) {
    entry.key = MakeBarcodeKey(std::to_string(1000000000000ull + random() % 8999999999999ull));
  }
  for (auto _ : state) benchmark::DoNotOptimize(OrderByKey(entries).data());
}
BENCHMARK(BM_OrderByKey)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane

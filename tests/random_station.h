// What the random station tests share: the list every seed loads, the seeds to run, the
// oracle's looks at a device's flash and what it was sent, and acts at moments of a clock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "convert/conversion.h"
#include "convert/lookup_image.h"
#include "device/frames.h"
#include "sim/sim_bus.h"
#include "tests/test_support.h"

namespace quorvane::testing {

inline LookupImage RandomListImage() {
  TempDir dir;
  LookupImage image;
  RecordingOperator op;
  const std::atomic<bool> require{true};
  const std::string list = dir.Write(
      "list.txt",
      "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n0123456789012\tBook\r\n");
  EXPECT_EQ(ConvertList(list, require, op, image), ConversionResult::kConverted);
  return image;
}

// The seeds to run: QUORVANE_SEEDS of them (300 unless set) from QUORVANE_FIRST_SEED (1).
struct SeedRange {
  unsigned from = 1;
  unsigned count = 300;
};
inline SeedRange Seeds() {
  SeedRange range;
  if (const char* seeds = std::getenv("QUORVANE_SEEDS")) {
    range.count = static_cast<unsigned>(std::atoi(seeds));
  }
  if (const char* first = std::getenv("QUORVANE_FIRST_SEED")) {
    range.from = static_cast<unsigned>(std::atoi(first));
  }
  return range;
}

// How many times the device was sent the erase of the sector an image begins in: once per load.
inline int ErasesOfFirstSector(sim::SimBus& bus, std::uint32_t address) {
  Report erase{};
  BuildEraseSector(erase, address);
  int count = 0;
  for (const auto& report : bus.host_reports()) {
    count += std::equal(erase.begin() + 1, erase.begin() + 8, report.begin() + 1) ? 1 : 0;
  }
  return count;
}

inline bool Holds(const std::vector<std::uint8_t>& flash, const LookupImage& image) {
  const auto region = image.DataRegion();
  return std::equal(region.begin(), region.end(), flash.begin() + image.FlashAddress());
}

// Whether the sector the image begins in is erased.
inline bool Erased(const std::vector<std::uint8_t>& flash, const LookupImage& image) {
  const auto sector = flash.begin() + image.FlashAddress();
  return std::all_of(sector, sector + 4096, [](std::uint8_t b) { return b == 0xFF; });
}

// A flash file that holds the image's list, for a device to start from.
inline std::string FlashHolding(TempDir& dir, std::size_t k, const LookupImage& image) {
  std::vector<std::uint8_t> flash(sim::FlashSize, 0xFF);
  const auto region = image.DataRegion();
  std::copy(region.begin(), region.end(), flash.begin() + image.FlashAddress());
  const std::string path = dir.File("flash" + std::to_string(k) + ".bin");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(flash.data()),
             static_cast<std::streamsize>(flash.size()));
  return path;
}

// A thread that runs by `clock` and acts at each of the moments (milliseconds from now, in
// order): act(i) at the i-th.
inline std::jthread At(Clock& clock, std::vector<int> moments,
                       std::function<void(std::size_t)> act) {
  return std::jthread(
      [&clock, moments = std::move(moments), act = std::move(act)](ClockMember member) {
        member.Bind();
        const Clock::TimePoint start = clock.Now();
        for (std::size_t i = 0; i < moments.size(); ++i) {
          clock.SleepFor(start + std::chrono::milliseconds(moments[i]) - clock.Now());
          act(i);
        }
      },
      ClockMember(clock));
}

}  // namespace quorvane::testing

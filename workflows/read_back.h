// Reading a device's data region back: verify against an image, or read it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/nodiscard.h"
#include "convert/lookup_image.h"
#include "workflows/loader_entry.h"

namespace quorvane {

// How a walk that only reads the device's data region ended.
enum class QUORVANE_NODISCARD ReadBackResult {
  kRead,    // every chunk came back
  kFailed,  // a frame failed or the device was not ready; the reason has been told
};

// Verifying the device against an image: which chunks differ.
struct VerifyOutcome {
  ReadBackResult result = ReadBackResult::kFailed;
  DiscoveryResult mode = DiscoveryResult::NotFound;
  std::size_t chunks = 0;
  std::size_t differing_chunks = 0;
  std::optional<std::size_t> first_difference;  // offset in the data region
  bool blank = true;  // every byte read back was an erased flash's 0xFF: the device holds no list
  bool Same() const { return result == ReadBackResult::kRead && differing_chunks == 0; }
};

// Reads the device's data region back with the download's walk, without erasing or writing,
// and compares it with the image's; reads on to the end so that every differing chunk is
// counted. Ends with the closing command the device's mode needs; tells its progress in the
// percentage label.
VerifyOutcome VerifyImage(LinkSession& session, const LookupImage& image,
                          const Pause& pause = SleepPause);

// Reading the device's data region: as far as its own length fields tell.
struct RegionReadOutcome {
  ReadBackResult result = ReadBackResult::kFailed;
  DiscoveryResult mode = DiscoveryResult::NotFound;
  std::vector<std::uint8_t> region;  // from the region's start
  // True when the region is blank or its index does not tell its length: only its fixed part
  // (the index up to the first entry) was read.
  bool fixed_part_only = false;
  // The flash holds no checksum and a reply's leading bytes are not examined, so one read
  // cannot tell a byte changed on the way. The region is read a second time and compared:
  // where the two differ, the first offset that does (and the result is kFailed).
  std::optional<std::size_t> reads_differ_at;
};

// Reads the data region as far as its own index tells, twice, and compares the two reads.
RegionReadOutcome ReadDataRegion(LinkSession& session, const Pause& pause = SleepPause);

// Where an offset of the data region lies, in the device's terms: "the group size", "group
// index slot 3", "index entry 12 (barcode 4006381333931)", "the record of barcode
// 4006381333931 (entry 12)", "after the data". `region` is the image's region that names them.
std::string DescribeRegionOffset(std::span<const std::uint8_t> region, std::size_t offset);

}  // namespace quorvane

// The link's two report buffers, shared by every frame of a job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

inline constexpr std::size_t ReportSize = 64;
inline constexpr std::uint8_t ReportId = 0xBA;

// The two report buffers: every write is taken from OutputReport, every read lands in
// InputReport. Frames rely on what an earlier frame left in OutputReport.
struct ReportBuffers {
  std::array<std::uint8_t, ReportSize> OutputReport{};
  std::array<std::uint8_t, ReportSize> InputReport{};
};

}  // namespace quorvane

/*
 * Pins down the byte layout of device command reports: a command byte at index 1, a length byte at
 * 2, then arguments and, for some commands, a Sum8 checksum. Tests start from a report holding
 * stale bytes, run one builder over it and compare ranges of the result. That shows which builders
 * clear the report and which leave old bytes behind.
 */
#include "device/frames.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both ends are inclusive, so Slice(report, 1, 7) gives seven bytes.
Bytes Slice(const Report& report, std::size_t first, std::size_t last) {
  return Bytes(report.begin() + first, report.begin() + last + 1);
}

// A report full of a previous frame's bytes, to see what a builder leaves alone.
Report Previous() {
  Report report;
  std::iota(report.begin(), report.end(), std::uint8_t{100});
  return report;
}

TEST(Frames, EraseSectorKeepsThePreviousFramesTail) {
  Report report = Previous();
  BuildEraseSector(report, 0x120000);
  EXPECT_EQ(Slice(report, 1, 7), (Bytes{0x47, 0x04, 0x00, 0x12, 0x00, 0x00, 0x5D}));
  EXPECT_EQ(Slice(report, 8, 63), Slice(Previous(), 8, 63));
}

TEST(Frames, WriteChunkClearsAndPutsTheChecksumAfterTheData) {
  Bytes data(52);
  std::iota(data.begin(), data.end(), std::uint8_t{1});
  Report report = Previous();
  // The length byte counts four address bytes plus the data: 52 + 4 = 0x38. Data fills 7 to 58, so
  // the checksum lands at 7 + 52 = 59.
  BuildWriteChunk(report, 52, 0x120000, data.data());
  EXPECT_EQ(report[0], 0);
  EXPECT_EQ(Slice(report, 1, 6), (Bytes{0x48, 0x38, 0x00, 0x12, 0x00, 0x00}));
  EXPECT_EQ(Slice(report, 7, 58), data);
  EXPECT_EQ(report[59], Sum8(Slice(report, 1, 58)));
  EXPECT_EQ(Slice(report, 60, 63), Bytes(4, 0));

  report = Previous();
  BuildWriteChunk(report, 0, 0x120034, nullptr);
  EXPECT_EQ(Slice(report, 1, 7), (Bytes{0x48, 0x04, 0x00, 0x12, 0x00, 0x34,
                                        static_cast<std::uint8_t>(0x48 + 0x04 + 0x12 + 0x34)}));
  EXPECT_EQ(Slice(report, 8, 63), Bytes(56, 0));
}

TEST(Frames, ReadChunk) {
  Report report = Previous();
  BuildReadChunk(report, 52, 0x120000);
  EXPECT_EQ(Slice(report, 1, 8), (Bytes{0x49, 0x05, 0x00, 0x12, 0x00, 0x00, 0x34, 0x94}));
  EXPECT_EQ(Slice(report, 9, 63), Slice(Previous(), 9, 63));
  // Byte 7 still holds 0x34 from the call above, so the 0 shows that it is rewritten.
  BuildReadChunk(report, 64, 0x120000);
  EXPECT_EQ(report[2], 0x05);
  EXPECT_EQ(report[7], 0);
}

TEST(Frames, ClosingCommands) {
  Report report = Previous();
  BuildFinishLoading(report);
  // 0x6B is Previous()'s own byte 7 (100 + 7), while 0x04 goes to byte 8.
  EXPECT_EQ(Slice(report, 1, 8), (Bytes{0x4A, 0x04, 0x00, 0x00, 0x00, 0x00, 0x6B, 0x04}));
  for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}}) {
    report = Previous();
    BuildFinishDirect(report, value);
    EXPECT_EQ(Slice(report, 1, 3), (Bytes{0x62, 0x02, value}));
    EXPECT_EQ(Slice(report, 4, 6), Slice(Previous(), 4, 6));  // not written
    EXPECT_EQ(Slice(report, 7, 8), (Bytes{0x50, 0x05}));
  }
}

TEST(Frames, QueryDirectIsAlwaysTheSame) {
  Report first = Previous();
  BuildQueryDirect(first);
  const auto pattern = QueryPattern();
  EXPECT_EQ(Slice(first, 1, 2), (Bytes{0x64, 0x04}));
  EXPECT_EQ(Slice(first, 3, 6), Bytes(pattern.begin(), pattern.end()));
  EXPECT_EQ(Slice(first, 9, 63), Bytes(55, 0));
  Report second{};
  BuildQueryDirect(second);
  // One report began with stale bytes and the other with zeros, so equality needs every byte to be
  // set, index 0 included.
  EXPECT_EQ(first, second);
}

TEST(Frames, TextCommand) {
  Report report = Previous();
  BuildTextCommand(report, "%%MtfbyMog");
  EXPECT_EQ(Slice(report, 1, 2), (Bytes{0x4B, 0x0A}));
  EXPECT_EQ(std::string(report.begin() + 3, report.begin() + 13), "%%MtfbyMog");
  EXPECT_EQ(Slice(report, 13, 63), Slice(Previous(), 13, 63));

  // Only 61 characters fit in bytes 3 to 63, yet the length byte keeps the low six bits of the
  // uncut length: 62 gives 0x3E, 64 gives 0.
  for (const std::size_t length : {62u, 63u, 64u}) {
    report = Previous();
    BuildTextCommand(report, std::string(length, 'x'));
    EXPECT_EQ(report[2], length & 0x3F);
    EXPECT_EQ(Slice(report, 3, 63), Bytes(61, 'x'));
  }
}

TEST(Frames, Sum8Wraps) {
  EXPECT_EQ(Sum8(Bytes{0xFF, 0x02}), 0x01);
  EXPECT_EQ(Sum8(Bytes{}), 0x00);
}

}  // namespace
}  // namespace quorvane

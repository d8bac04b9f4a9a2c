// The bytes of each command frame, built into the output report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "device/report_buffers.h"

namespace quorvane {

using Report = std::array<std::uint8_t, ReportSize>;

// The four bytes a direct device expects in every query: the built-in value, set when the
// program is built; a setting may give others (ParseQueryPattern).
using QueryBytes = std::array<std::uint8_t, 4>;
QueryBytes QueryPattern();

// A query pattern as a setting gives it: four bytes in hex, separated by commas or spaces,
// each with or without "0x" ("51,56,44,54", "0x51 0x56 0x44 0x54"); nothing when it is not.
std::optional<QueryBytes> ParseQueryPattern(std::string_view text);

// The sum of the bytes modulo 256.
std::uint8_t Sum8(std::span<const std::uint8_t> bytes);

// Frame builders. Each writes only the bytes its frame has; the rest of the report keeps what
// the previous frame left, except where a builder clears it first (WriteChunk, QueryDirect).
// Byte 0, the report ID, is stored by the report exchange.
void BuildEraseSector(Report& report, std::uint64_t address);
void BuildWriteChunk(Report& report, std::uint64_t count, std::uint64_t address,
                     const std::uint8_t* data);
void BuildReadChunk(Report& report, std::uint64_t count, std::uint64_t address);
void BuildFinishLoading(Report& report);
void BuildFinishDirect(Report& report, std::uint8_t value);
void BuildQueryDirect(Report& report, const QueryBytes& pattern = QueryPattern());
void BuildTextCommand(Report& report, std::string_view text);

// Bytes of a text command that fit a frame.
inline constexpr std::size_t MaxTextBytes = 61;

}  // namespace quorvane

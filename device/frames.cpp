/*
 * Lays out the command frames in a report buffer: the command in byte 1, a length in byte 2 and
 * the payload from byte 3 on. Erase, write and read frames end in an 8-bit sum, the finish and
 * query frames carry a CRC in bytes 7 and 8, and the text command has no check. A check covers
 * bytes already in the report, so it is computed last. Only the write and query builders clear the
 * report first; the others set just their own bytes.
 */
#include "device/frames.h"

#include <cctype>

#include <algorithm>
#include <cstring>

#include "base/crc16.h"

#ifndef QUORVANE_QUERY_PATTERN
#define QUORVANE_QUERY_PATTERN 0x51, 0x56, 0x44, 0x54
#endif

namespace quorvane {
namespace {

void PutAddress(Report& report, std::uint64_t address) {
  // High byte first in bytes 3 to 6: 0x00012000 becomes 00 01 20 00. Bits above the low 32 are
  // dropped.
  for (int i = 0; i < 4; ++i) report[3 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
}

// The low 16 bits of the CRC of bytes 1 to `last`, high byte in byte 7, low byte in byte 8.
void PutCrc(Report& report, std::size_t last) {
  const std::uint32_t crc = Crc16(std::span<const std::uint8_t>(report).subspan(1, last));
  report[7] = static_cast<std::uint8_t>(crc >> 8);
  report[8] = static_cast<std::uint8_t>(crc);
}

std::uint8_t SumOf(const Report& report, std::size_t first, std::size_t last) {
  // Both ends count, so 1 to 6 sums six bytes.
  return Sum8(std::span<const std::uint8_t>(report).subspan(first, last - first + 1));
}

}  // namespace

QueryBytes QueryPattern() {
  return {QUORVANE_QUERY_PATTERN};
}

// Takes exactly four hex bytes of one or two digits, with or without 0x, split by any run of
// commas and spaces: "1,0x2 a0 FF" gives 01 02 A0 FF. Empty text, or too few or too many bytes,
// gives nullopt.
std::optional<QueryBytes> ParseQueryPattern(std::string_view text) {
  QueryBytes bytes{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ',' || text[at] == ' ') {
      ++at;
      continue;
    }
    if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") at += 2;
    unsigned value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
    }
    // Turns away a bare "0x", a run such as "123", and a fifth byte before it could be stored past
    // the array.
    if (digits == 0 || digits > 2 || count == bytes.size()) return std::nullopt;
    if (at < text.size() && text[at] != ',' && text[at] != ' ') return std::nullopt;
    bytes[count++] = static_cast<std::uint8_t>(value);
  }
  if (count != bytes.size()) return std::nullopt;
  return bytes;
}

std::uint8_t Sum8(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  return static_cast<std::uint8_t>(sum);
}

void BuildEraseSector(Report& report, std::uint64_t address) {
  report[1] = 0x47;
  report[2] = 0x04;
  PutAddress(report, address);
  // For address 0x1000 the sum is 0x47 + 0x04 + 0x10 = 0x5B.
  report[7] = SumOf(report, 1, 6);
}

void BuildWriteChunk(Report& report, std::uint64_t count, std::uint64_t address,
                     const std::uint8_t* data) {
  // The frame holds up to 56 data bytes; callers send at most 52.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, 56));
  report.fill(0);
  report[1] = 0x48;
  // The length counts the four address bytes too: 52 data bytes give 56, or 0x38.
  report[2] = static_cast<std::uint8_t>((count + 4) & 0x3F);
  PutAddress(report, address);
  if (n > 0) std::memcpy(report.data() + 7, data, n);
  // The sum follows the data directly: with 52 bytes in 7 to 58 it lands in byte 59, and with 56
  // in byte 63.
  report[7 + n] = SumOf(report, 1, 6 + n);
}

void BuildReadChunk(Report& report, std::uint64_t count, std::uint64_t address) {
  report[1] = 0x49;
  // Five bytes follow: the address and the count.
  report[2] = 0x05;
  PutAddress(report, address);
  report[7] = static_cast<std::uint8_t>(count & 0x3F);
  report[8] = SumOf(report, 1, 7);
}

void BuildFinishLoading(Report& report) {
  report[1] = 0x4A;
  report[2] = 0x04;
  PutAddress(report, 0);
  PutCrc(report, 6);
}

void BuildFinishDirect(Report& report, std::uint8_t value) {
  // The length byte says 2 and the CRC covers only the command and length bytes; bytes 4 to 6
  // are not written. The device expects it so.
  report[1] = 0x62;
  report[2] = 0x02;
  report[3] = value;
  PutCrc(report, 2);
}

void BuildQueryDirect(Report& report, const QueryBytes& pattern) {
  report.fill(0);
  report[1] = 0x64;
  report[2] = 0x04;
  std::copy(pattern.begin(), pattern.end(), report.begin() + 3);
  PutCrc(report, 6);
}

void BuildTextCommand(Report& report, std::string_view text) {
  report[1] = 0x4B;
  report[2] = static_cast<std::uint8_t>(text.size() & 0x3F);
  // Text beyond MaxTextBytes is cut, and no terminator is added.
  const std::size_t n = std::min(text.size(), MaxTextBytes);
  std::memcpy(report.data() + 3, text.data(), n);
}

}  // namespace quorvane

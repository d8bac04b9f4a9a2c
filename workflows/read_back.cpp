/*
 * Reads a device's data region back chunk by chunk, either to compare it with an image or to fetch
 * it whole. Both ways enter the loader and open the device through EnterAndOpen, walk the region
 * with WalkChunks, and on success send the closing command for the mode the device was found in.
 * Their results start as kFailed and become kRead only at the very end, so an early return reports
 * failure. Reading whole, the length is learnt from the index while the walk is under way, and a
 * second walk checks the first.
 */
#include "workflows/read_back.h"

#include <algorithm>
#include <cstring>

#include "convert/image_reader.h"
#include "device/device_messages.h"
#include "device/frame_operations.h"
#include "workflows/chunk_walk.h"
#include "workflows/download.h"
#include "workflows/progress.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// The image size without its header: the most a region can hold. Offsets found in a device's index
// are checked against it, so damaged data cannot send the walk further.
constexpr std::size_t kMaxRegionLength = LookupImageSize - ImageHeaderSize;

// Brings the device into a state that takes frames and opens it, after the pass's first log
// text; an invalid handle when either failed, with the reason told.
// Between two reads: true when the job is asked to stop, which is then told.
bool StoppedReading(LinkSession& session) {
  if (!session.Stopping()) return false;
  session.op.AppendLog(messages::kStoppedReading);
  return true;
}

// With an invalid handle, `found` tells the two failures apart: NotFound means the entry failed,
// another value means the device was found but would not open.
DeviceHandle EnterAndOpen(LinkSession& session, const Pause& pause, const char* start,
                          DiscoveryResult& found) {
  session.buffers.OutputReport.fill(0);
  session.op.AppendLog(start);
  found = EnterLoader(session, pause);
  if (found == DiscoveryResult::NotFound) return {};
  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kEquipmentDoesNotExist);
    TellOpenFailure(session);
  }
  return device;
}

// How many bytes of the region must be read to hold the whole data, given the first `have`
// bytes of it; nothing when the index does not tell (blank or damaged).
std::optional<std::size_t> NeededLength(std::span<const std::uint8_t> region) {
  // The smallest useful read: everything up to and including the first entry, whose offset field
  // gives the size of the table.
  const std::size_t fixed = EntryTableOffset + IndexEntrySize;
  if (region.size() < fixed) return fixed;
  if (ReadBigEndian32(&region[GroupIndexOffset + BarcodeKeySize]) == UnusedOffset) {
    return std::nullopt;  // no group in use: blank, or an image without barcodes
  }
  // Records begin where the entry table ends, so the first record's offset also gives the entry
  // count. An offset of EntryTableOffset + 3 * IndexEntrySize means three entries.
  const std::uint32_t first = ReadBigEndian32(&region[EntryTableOffset + BarcodeKeySize]);
  // Testing against `fixed` comes first: it keeps the unsigned subtraction from wrapping and
  // guarantees at least one entry, which `count - 1` below relies on.
  if (first < fixed || (first - EntryTableOffset) % IndexEntrySize != 0 ||
      first >= kMaxRegionLength) {
    return std::nullopt;
  }
  // The last entry can be read only once the whole table is in hand, so the table's end is the
  // next goal.
  if (region.size() < first) return first;
  const std::size_t count = (first - EntryTableOffset) / IndexEntrySize;
  const std::uint32_t last =
      ReadBigEndian32(&region[EntryTableOffset + IndexEntrySize * (count - 1) + BarcodeKeySize]);
  if (last < first || last >= kMaxRegionLength) return std::nullopt;
  // One byte past `last` is wanted first, because that byte holds the last record's length.
  if (region.size() <= last) return std::size_t{last} + 1;
  // A record is its length byte and then that many bytes: with `last` at 5000 and a length of 20,
  // 5021 bytes are needed.
  return std::min<std::size_t>(std::size_t{last} + 1 + region[last], kMaxRegionLength);
}

}  // namespace

VerifyOutcome VerifyImage(LinkSession& session, const LookupImage& image, const Pause& pause) {
  VerifyOutcome outcome;
  DeviceHandle device = EnterAndOpen(session, pause, messages::kStartVerifying, outcome.mode);
  if (!device.valid()) return outcome;
  const std::uint32_t length = image.DataLength();
  const std::uint32_t base = image.FlashAddress();
  const std::span<const std::uint8_t> body = image.DataRegion();
  ChunkProgress progress(session.op, length);
  std::uint8_t back[ChunkSize];
  // Returning false from the callback ends the walk and makes `read` false; a differing chunk
  // returns true, so the count covers the whole region.
  const bool read = WalkChunks(length, [&](const Chunk& chunk) {
    if (StoppedReading(session)) return false;
    if (ReadChunk(session, device, chunk.count, base + chunk.offset, back) ==
        FrameStatus::kFailed) {
      return false;
    }
    ++outcome.chunks;
    // `blank` starts out true and one byte other than 0xFF clears it for good, so it means
    // something only after chunks were read.
    if (outcome.blank) {
      outcome.blank =
          std::all_of(back, back + chunk.count, [](std::uint8_t b) { return b == 0xFF; });
    }
    const auto expected = body.subspan(chunk.offset, chunk.count);
    // The expected range sets the length compared, so bytes left in `back` beyond a short chunk
    // are ignored.
    const auto differs = std::mismatch(expected.begin(), expected.end(), back);
    if (differs.first != expected.end()) {
      ++outcome.differing_chunks;
      if (!outcome.first_difference) {
        // For a chunk at offset 104 whose third byte differs, this gives 106.
        outcome.first_difference = chunk.offset + (differs.first - expected.begin());
      }
    }
    progress.Chunk(chunk.index);
    return true;
  });
  if (!read) return outcome;
  SendClosingCommand(session, device, outcome.mode);
  session.op.SetProgress(100);
  outcome.result = ReadBackResult::kRead;
  return outcome;
}

RegionReadOutcome ReadDataRegion(LinkSession& session, const Pause& pause) {
  RegionReadOutcome outcome;
  DeviceHandle device = EnterAndOpen(session, pause, messages::kStartReading, outcome.mode);
  if (!device.valid()) return outcome;
  session.op.SetProgress(0);
  std::vector<std::uint8_t>& region = outcome.region;
  // The goal grows as the index is understood: the first entry, the end of the table, the last
  // record's length byte, the end of that record. Steps already covered by the bytes in hand are
  // passed over.
  std::size_t needed = EntryTableOffset + IndexEntrySize;
  std::uint8_t back[ChunkSize];
  bool failed = false;
  // The walk stops once what the index tells has been read.
  WalkChunks(kMaxRegionLength, [&](const Chunk& chunk) {
    // False also ends a walk that has all it needs, so the walk's own result cannot tell success
    // from failure; `failed` does.
    if (chunk.offset >= needed) return false;
    if (StoppedReading(session)) {
      failed = true;
      return false;
    }
    if (ReadChunk(session, device, chunk.count, FlashBase + chunk.offset, back) ==
        FrameStatus::kFailed) {
      failed = true;
      return false;
    }
    region.insert(region.end(), back, back + chunk.count);
    if (region.size() >= needed) {
      const auto more = NeededLength(region);
      if (!more) {
        outcome.fixed_part_only = true;
        return false;
      }
      needed = *more;
    }
    return true;
  });
  if (failed) return outcome;
  // Cuts off what the last chunk carried beyond the data. The smaller of the two sizes is taken so
  // that resize cannot pad the region with zeros.
  if (!outcome.fixed_part_only) region.resize(std::min(region.size(), needed));
  // The second read, chunk by chunk over the same bytes.
  const bool again = WalkChunks(region.size(), [&](const Chunk& chunk) {
    if (StoppedReading(session)) return false;
    if (ReadChunk(session, device, chunk.count, FlashBase + chunk.offset, back) ==
        FrameStatus::kFailed) {
      return false;
    }
    const auto first = region.begin() + static_cast<std::ptrdiff_t>(chunk.offset);
    const auto differs = std::mismatch(back, back + chunk.count, first);
    // Only the first difference is kept; the walk still goes on to the end.
    if (differs.first != back + chunk.count && !outcome.reads_differ_at) {
      outcome.reads_differ_at = chunk.offset + static_cast<std::size_t>(differs.first - back);
    }
    return true;
  });
  if (!again) return outcome;
  if (outcome.reads_differ_at) {
    session.op.AppendLog(
        messages::ReadsDiffer(static_cast<std::uint32_t>(FlashBase + *outcome.reads_differ_at)));
    return outcome;
  }
  session.op.AppendLog(messages::kReadsAgree);
  SendClosingCommand(session, device, outcome.mode);
  session.op.SetProgress(100);
  outcome.result = ReadBackResult::kRead;
  return outcome;
}

// Places are tested from the lowest offset up. Those before the entry table have fixed positions
// and are named without decoding, so they can be told even for a region whose index is damaged.
std::string DescribeRegionOffset(std::span<const std::uint8_t> region, std::size_t offset) {
  if (offset < GroupSizeOffset) return messages::kPlaceReserved;
  if (offset == GroupSizeOffset) return messages::kPlaceGroupSize;
  if (offset < EntryTableOffset) {
    const std::size_t slot = (offset - GroupIndexOffset) / IndexEntrySize;
    return slot < GroupSlotCount ? messages::PlaceGroupSlot(slot) : messages::kPlaceAfterGroupIndex;
  }
  const auto decoded = DecodeDataRegion(region);
  if (!decoded) return messages::kPlaceEntryTable;
  const DecodedRegion& data = decoded.value();
  const std::size_t entries_end = EntryTableOffset + IndexEntrySize * data.entry_table.size();
  if (offset < entries_end) {
    const std::size_t i = (offset - EntryTableOffset) / IndexEntrySize;
    return messages::PlaceIndexEntry(i, BarcodeOfKey(data.entry_table[i].key));
  }
  // The extra 1 is the length byte, which counts as part of its record.
  for (std::size_t i = 0; i < data.entry_table.size(); ++i) {
    const std::size_t start = data.entry_table[i].offset;
    if (offset >= start && offset < start + 1 + data.records[i].size()) {
      return messages::PlaceRecord(i, BarcodeOfKey(data.entry_table[i].key));
    }
  }
  return messages::kPlaceAfterData;
}

}  // namespace quorvane

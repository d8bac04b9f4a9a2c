#include "workflows/download.h"

#include <cstring>
#include <optional>
#include <string>

#include "convert/image_reader.h"
#include "device/device_messages.h"
#include "device/frame_operations.h"
#include "workflows/progress.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

void SendClosingCommand(LinkSession& session, DeviceHandle& device, DiscoveryResult found) {
  if (found == DiscoveryResult::FoundDirect) {
    (void)FinishDirect(session, device, 1);
  } else {
    (void)FinishLoading(session, device);
  }
  device.Close();
}

std::size_t BarcodeCount(const LookupImage& image) {
  const auto decoded = DecodeDataRegion(image.DataRegion());
  return decoded ? decoded.value().entry_table.size() : 0;
}

namespace {

enum class Holding : std::uint8_t { kSame, kDiffers, kFailed };

// Frames of work, as WorkProgress counts them.
constexpr std::int64_t kReadWork = 1;   // a chunk read and compared
constexpr std::int64_t kWriteWork = 2;  // a chunk written and read back
constexpr std::int64_t kEraseWork = 1;
// Differing sectors in a row after which an update stops reading ahead: what follows has moved.
constexpr std::size_t kReadAheadLimit = 4;

// One pass of a job's frames over the image's data region on the device: reads, erases and
// writes sector by sector, and tells how a stop request found the device.
class RegionWriter {
 public:
  RegionWriter(LinkSession& session, DeviceHandle& device, const LookupImage& image)
      : session_(session),
        device_(device),
        base_(image.FlashAddress()),
        body_(image.bytes().data() + ImageHeaderSize),
        length_(image.DataLength()) {}

  std::uint32_t length() const { return length_; }
  std::size_t sectors() const { return SectorCount(length_); }

  // Before a frame: false where a stop was asked for, having told what the device holds now.
  bool GoOn() {
    if (!session_.Stopping()) return true;
    session_.op.AppendLog(changed_ ? messages::kStoppedIncomplete : messages::kStoppedUnchanged);
    return false;
  }

  bool Erase(std::size_t sector) {
    if (!changed_) session_.ChangingDevice();
    changed_ = true;
    return EraseSector(session_, device_, base_ + FlashSectorSize * sector) != FrameStatus::kFailed;
  }

  // Erases `sector` (unless it was `erased` already) and writes its chunks, reading each back;
  // `moved(chunk)` after each.
  template <class Moved>
  bool WriteSector(std::size_t sector, Moved&& moved, bool erased = false) {
    std::uint8_t back[ChunkSize];
    return WalkSector(length_, sector, [&](const Chunk& chunk) {
      if (!GoOn() || (chunk.index == 0 && !erased && !Erase(sector))) return false;
      const std::uint64_t address = base_ + chunk.offset;
      if (WriteChunk(session_, device_, chunk.count, address, body_ + chunk.offset) ==
              FrameStatus::kFailed ||
          ReadChunk(session_, device_, chunk.count, address, back) == FrameStatus::kFailed) {
        return false;
      }
      if (std::memcmp(back, body_ + chunk.offset, chunk.count) != 0) {
        session_.op.AppendLog(messages::kReadBackDiffers);
        return false;
      }
      moved(chunk);
      return true;
    });
  }

  // Reads `sector` up to its first chunk that differs from the image; `moved()` after each
  // chunk read.
  template <class Moved>
  Holding CompareSector(std::size_t sector, Moved&& moved) {
    std::uint8_t back[ChunkSize];
    Holding holding = Holding::kSame;
    WalkSector(length_, sector, [&](const Chunk& chunk) {
      if (!GoOn() || ReadChunk(session_, device_, chunk.count, base_ + chunk.offset, back) ==
                         FrameStatus::kFailed) {
        holding = Holding::kFailed;
        return false;
      }
      moved();
      if (std::memcmp(back, body_ + chunk.offset, chunk.count) != 0) holding = Holding::kDiffers;
      return holding == Holding::kSame;
    });
    return holding;
  }

 private:
  LinkSession& session_;
  DeviceHandle& device_;
  std::uint32_t base_;
  const std::uint8_t* body_;
  std::uint32_t length_;
  bool changed_ = false;  // something was erased
};

// The whole region, in flash order, as the load has always written it.
bool WriteWhole(RegionWriter& writer, ChunkProgress& progress) {
  for (std::size_t s = 0; s < writer.sectors(); ++s) {
    if (!writer.WriteSector(s, [&](const Chunk& chunk) { progress.Chunk(chunk.index); })) {
      return false;
    }
  }
  return true;
}

struct Updated {
  bool ok = false;
  std::size_t written = 0;  // sectors
};

// Erases the first sector, planning its writing again (`work`) as well.
bool EraseIndex(RegionWriter& writer, WorkProgress& progress, std::int64_t work) {
  progress.Plan(work);
  if (!writer.GoOn() || !writer.Erase(0)) return false;
  progress.Did(kEraseWork);
  return true;
}

// Only the sectors that differ from the image, each read first up to its first difference.
// The first sector holds the index that vouches for the rest: once any sector differs, it is
// erased before any other is written and written last, whether it differs itself or not (a
// change of prices at the same lengths leaves the index as it was), so that an update cut
// short leaves no index over a body it does not match. After kReadAheadLimit differing sectors
// in a row the rest is written without reading it: a barcode added or taken out has moved
// everything after it.
Updated WriteDiffering(RegionWriter& writer, Operator& op) {
  const std::size_t sectors = writer.sectors();
  const auto read_work = [&](std::size_t s) {
    return static_cast<std::int64_t>(ChunksInSector(writer.length(), s)) * kReadWork;
  };
  const auto write_work = [&](std::size_t s) {
    return kEraseWork + static_cast<std::int64_t>(ChunksInSector(writer.length(), s)) * kWriteWork;
  };
  std::int64_t reading_all = 0;
  for (std::size_t s = 0; s < sectors; ++s) reading_all += read_work(s);
  WorkProgress progress(op, reading_all);
  const auto wrote = [&](const Chunk&) { progress.Did(kWriteWork); };

  Updated updated;
  bool reading = true;
  bool index_differs = false;  // the first sector differs itself
  bool index_erased = false;
  std::size_t in_a_row = 0;
  for (std::size_t s = 0; s < sectors; ++s) {
    if (reading) {
      std::int64_t read = 0;
      const Holding holding = writer.CompareSector(s, [&] {
        read += kReadWork;
        progress.Did(kReadWork);
      });
      if (holding == Holding::kFailed) return updated;
      progress.Plan(read - read_work(s));  // a differing sector is read only to its difference
      if (holding == Holding::kSame) {
        in_a_row = 0;
        continue;
      }
      if (updated.written == 0 && !index_differs) op.AppendLog(messages::kHoldsAnotherList);
      if (++in_a_row == kReadAheadLimit && s + 1 < sectors) {
        reading = false;
        op.AppendLog(messages::RestWrittenWhole(in_a_row));
        for (std::size_t rest = s + 1; rest < sectors; ++rest) progress.Plan(-read_work(rest));
      }
    }
    if (!index_erased) {  // the index goes first, whichever sector differs
      if (!EraseIndex(writer, progress, write_work(0))) return updated;
      index_erased = true;
    }
    if (s == 0) {
      index_differs = true;
      continue;
    }
    progress.Plan(write_work(s));
    if (!writer.WriteSector(s, wrote)) return updated;
    progress.Did(kEraseWork);
    ++updated.written;
  }
  if (index_erased) {
    if (!writer.WriteSector(0, wrote, true)) return updated;
    ++updated.written;
  }
  updated.ok = true;
  return updated;
}

}  // namespace

DownloadResult DownloadImage(LinkSession& session, const LookupImage& image, const Pause& pause,
                             LoadRule rule) {
  session.buffers.OutputReport.fill(0);
  session.op.AppendLog(messages::kStartLoading);
  const DiscoveryResult found = EnterLoader(session, pause);
  if (found == DiscoveryResult::NotFound) return DownloadResult::DownloadFailed;
  const bool direct = found == DiscoveryResult::FoundDirect;
  // The image is built by this program, so its body lies inside the buffer.
  if (image.DataLength() > LookupImageSize - ImageHeaderSize) return DownloadResult::DownloadFailed;
  std::optional<ChunkProgress> progress;
  if (rule == LoadRule::kAlways) progress.emplace(session.op, image.DataLength());

  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kEquipmentDoesNotExist);
    TellOpenFailure(session);
    return DownloadResult::DownloadFailed;
  }
  RegionWriter writer(session, device, image);
  if (rule == LoadRule::kSkipSame) {
    session.op.AppendLog(messages::kComparingFirst);
    const Updated updated = WriteDiffering(writer, session.op);
    if (!updated.ok) return DownloadResult::DownloadFailed;
    if (updated.written == 0) {
      SendClosingCommand(session, device, found);
      session.op.SetProgress(100);
      session.op.AppendLog(
          messages::AlreadyHoldsList(BarcodeCount(image), image.DataLength(), image.HeaderCrc()));
      return DownloadResult::DownloadSkipped;
    }
    session.op.AppendLog(messages::SectorsWritten(updated.written, writer.sectors()));
  } else if (!WriteWhole(writer, *progress)) {
    return DownloadResult::DownloadFailed;
  }

  // A failed closing command has shown its own message; the download still counts as done.
  SendClosingCommand(session, device, found);
  session.op.SetProgress(100);
  session.op.AppendLog(messages::kLoadingCompleted);
  return direct ? DownloadResult::DownloadDoneDirect : DownloadResult::DownloadDone;
}

}  // namespace quorvane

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

// Reads the device's region up to its first difference from the image's body.
Holding HoldsImage(LinkSession& session, DeviceHandle& device, std::uint32_t base,
                   const std::uint8_t* body, std::uint32_t length) {
  session.op.AppendLog(messages::kComparingFirst);
  ChunkProgress progress(session.op, length);
  std::uint8_t back[ChunkSize];
  Holding holding = Holding::kSame;
  WalkChunks(length, [&](const Chunk& chunk) {
    if (session.Stopping()) {
      session.op.AppendLog(messages::kStoppedUnchanged);
      holding = Holding::kFailed;
    } else if (ReadChunk(session, device, chunk.count, base + chunk.offset, back) ==
               FrameStatus::kFailed) {
      holding = Holding::kFailed;
    } else if (std::memcmp(back, body + chunk.offset, chunk.count) != 0) {
      holding = Holding::kDiffers;
    } else {
      progress.Chunk(chunk.index);
    }
    return holding == Holding::kSame;
  });
  return holding;
}

}  // namespace

DownloadResult DownloadImage(LinkSession& session, const LookupImage& image, const Pause& pause,
                             LoadRule rule) {
  session.buffers.OutputReport.fill(0);
  session.op.AppendLog(messages::kStartLoading);
  const DiscoveryResult found = EnterLoader(session, pause);
  if (found == DiscoveryResult::NotFound) return DownloadResult::DownloadFailed;
  const bool direct = found == DiscoveryResult::FoundDirect;

  const std::uint32_t length = image.DataLength();
  const std::uint32_t base = image.FlashAddress();
  const std::uint8_t* body = image.bytes().data() + ImageHeaderSize;
  // The image is built by this program, so its body lies inside the buffer.
  if (length > LookupImageSize - ImageHeaderSize) return DownloadResult::DownloadFailed;
  std::optional<ChunkProgress> progress(std::in_place, session.op, length);

  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kEquipmentDoesNotExist);
    TellOpenFailure(session);
    return DownloadResult::DownloadFailed;
  }
  if (rule == LoadRule::kSkipSame) {
    switch (HoldsImage(session, device, base, body, length)) {
      case Holding::kFailed:
        return DownloadResult::DownloadFailed;
      case Holding::kSame:
        SendClosingCommand(session, device, found);
        session.op.SetProgress(100);
        session.op.AppendLog(
            messages::AlreadyHoldsList(BarcodeCount(image), length, image.HeaderCrc()));
        return DownloadResult::DownloadSkipped;
      case Holding::kDiffers:
        session.op.AppendLog(messages::kHoldsAnotherList);
        progress.emplace(session.op, length);
        break;
    }
  }
  std::uint8_t back[ChunkSize];
  const bool written = WalkChunks(length, [&](const Chunk& chunk) {
    if (session.Stopping()) {
      const bool first = chunk.sector == 0 && chunk.index == 0;
      session.op.AppendLog(first ? messages::kStoppedUnchanged : messages::kStoppedIncomplete);
      return false;
    }
    if (chunk.sector == 0 && chunk.index == 0) session.ChangingDevice();
    // Each sector is erased before its first chunk is written.
    if (chunk.index == 0 && EraseSector(session, device, base + FlashSectorSize * chunk.sector) ==
                                FrameStatus::kFailed) {
      return false;
    }
    const std::uint64_t address = base + chunk.offset;
    if (WriteChunk(session, device, chunk.count, address, body + chunk.offset) ==
            FrameStatus::kFailed ||
        ReadChunk(session, device, chunk.count, address, back) == FrameStatus::kFailed) {
      return false;
    }
    if (std::memcmp(back, body + chunk.offset, chunk.count) != 0) {
      session.op.AppendLog(messages::kReadBackDiffers);
      return false;
    }
    progress->Chunk(chunk.index);
    return true;
  });
  if (!written) return DownloadResult::DownloadFailed;

  // A failed closing command has shown its own message; the download still counts as done.
  SendClosingCommand(session, device, found);
  session.op.SetProgress(100);
  session.op.AppendLog(messages::kLoadingCompleted);
  return direct ? DownloadResult::DownloadDoneDirect : DownloadResult::DownloadDone;
}

}  // namespace quorvane

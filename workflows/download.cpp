#include "workflows/download.h"

#include <cstring>
#include <string>

#include "device/device_messages.h"
#include "device/frame_operations.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// The percentage label: one move each time the credit gathered reaches the step.
class Progress {
 public:
  Progress(Operator& op, std::uint32_t body_length)
      : op_(op), step_(static_cast<std::int32_t>(body_length / 100)) {
    op_.SetProgressText("0%");
  }

  // A chunk's credit: 53 for a chunk of 52 bytes, 40 for the last of a sector, whatever
  // they carried. At most one move per chunk.
  void Chunk(std::size_t index) {
    accumulator_ += index + 1 < ChunksPerSector ? 53 : 40;
    if (accumulator_ < step_) return;
    accumulator_ -= step_;
    if (percentage_ < 100) ++percentage_;
    op_.SetProgressText(std::to_string(percentage_) + "%");
  }

 private:
  Operator& op_;
  std::int32_t step_;
  std::int32_t accumulator_ = 0;
  std::int32_t percentage_ = 0;
};

}  // namespace

DownloadResult DownloadImage(LinkSession& session, const LookupImage& image, const Pause& pause) {
  session.buffers.OutputReport.fill(0);
  session.op.AppendLog(messages::kStartLoading);
  const DiscoveryResult found = EnterLoader(session, pause);
  if (found == DiscoveryResult::NotFound) return DownloadResult::DownloadFailed;
  const bool direct = found == DiscoveryResult::FoundDirect;

  const std::uint32_t length = image.TotalLength() - 28u;
  const std::uint32_t base = image.FlashAddress();
  const std::uint8_t* body = image.bytes().data() + ImageHeaderSize;
  // The image is built by this program, so its body lies inside the buffer.
  if (length > LookupImageSize - ImageHeaderSize) return DownloadResult::DownloadFailed;
  const std::size_t sectors = (length >> 12) + ((length & 0xFFF) != 0 ? 1 : 0);
  Progress progress(session.op, length);

  DeviceHandle device = OpenDevice(session);
  if (!device.valid()) {
    session.op.AppendLog(messages::kEquipmentDoesNotExist);
    return DownloadResult::DownloadFailed;
  }
  std::uint8_t back[ChunkSize];
  bool last = false;
  for (std::size_t s = 0; s < sectors && !last; ++s) {
    if (EraseSector(session, device, base + FlashSectorSize * s) == FrameStatus::Failed) {
      return DownloadResult::DownloadFailed;
    }
    for (std::size_t c = 0; c < ChunksPerSector && !last; ++c) {
      const std::size_t offset = FlashSectorSize * s + ChunkSize * c;
      const std::size_t capacity = c + 1 < ChunksPerSector ? ChunkSize : LastChunkSize;
      std::size_t count = capacity;
      if (offset + capacity > length) {
        count = length - offset;  // the data ends in this chunk
        last = true;
      }
      const std::uint64_t address = base + offset;
      if (WriteChunk(session, device, count, address, body + offset) == FrameStatus::Failed ||
          ReadChunk(session, device, count, address, back) == FrameStatus::Failed) {
        return DownloadResult::DownloadFailed;
      }
      if (std::memcmp(back, body + offset, count) != 0) {
        session.op.AppendLog(messages::kReadBackDiffers);
        return DownloadResult::DownloadFailed;
      }
      progress.Chunk(c);
    }
  }

  // A failed closing command has shown its own message; the download still counts as done.
  if (direct) {
    (void)FinishDirect(session, device, 1);
  } else {
    (void)FinishLoading(session, device);
  }
  device.Close();
  session.op.SetProgressText("100%");
  session.op.AppendLog(messages::kLoadingCompleted);
  return direct ? DownloadResult::DownloadDoneDirect : DownloadResult::DownloadDone;
}

}  // namespace quorvane

// The download: the image written into the device sector by sector, every chunk read back.
#pragma once

#include <cstdint>

#include "base/nodiscard.h"
#include "convert/lookup_image.h"
#include "workflows/chunk_walk.h"
#include "workflows/loader_entry.h"

namespace quorvane {

enum class QUORVANE_NODISCARD DownloadResult : std::uint8_t {
  DownloadDone = 0,        // written and read back; closed with FinishLoading
  DownloadFailed = 1,      // the reason has been told
  DownloadDoneDirect = 3,  // as DownloadDone, to a direct device closed with FinishDirect
  DownloadSkipped = 4,     // the device held the image already: nothing written; closed
};

// Whether a load writes a device that holds its image already.
enum class LoadRule : std::uint8_t {
  kAlways,    // erase and write, whatever the device holds
  kSkipSame,  // read the region first and write nothing when it is the image's
};

// The closing command a pass over the flash ends with, by how the loader entry found the
// device: FinishDirect(1) for a direct device, FinishLoading otherwise. A failed closing
// command has told its own message; the device handle is closed either way.
void SendClosingCommand(LinkSession& session, DeviceHandle& device, DiscoveryResult found);

// Writes the image's data region into the device's flash from the image's flash address on,
// sector by sector, reading every chunk back; tells its progress in the percentage label.
// With kSkipSame, the region is read first, up to its first difference from the image.
DownloadResult DownloadImage(LinkSession& session, const LookupImage& image,
                             const Pause& pause = SleepPause, LoadRule rule = LoadRule::kAlways);

// The number of barcodes an image holds.
std::size_t BarcodeCount(const LookupImage& image);

}  // namespace quorvane

#pragma once

#include <cstdint>
#include <string_view>

#include "device/frames.h"
#include "device/report_exchange.h"

namespace quorvane {

// The commands the device understands. Each sends its frame on `device`, a handle the caller
// opened on the link's DevicePath, waits for the answer, and tells the operator itself when
// the device did not answer; the caller only decides what to do next. After a failure the
// device handle is closed.
FrameStatus EraseSector(LinkSession& session, DeviceHandle& device, std::uint64_t address);
FrameStatus WriteChunk(LinkSession& session, DeviceHandle& device, std::uint64_t count,
                       std::uint64_t address, const std::uint8_t* data);
// On success copies count & 0x3F bytes of the answer into `dest`.
FrameStatus ReadChunk(LinkSession& session, DeviceHandle& device, std::uint64_t count,
                      std::uint64_t address, std::uint8_t* dest);
FrameStatus FinishLoading(LinkSession& session, DeviceHandle& device);
FrameStatus FinishDirect(LinkSession& session, DeviceHandle& device, std::uint8_t value);

// Asks a direct device whether it takes a transfer: its answer byte, 1 when the path cannot be
// opened, 255 when the device did not answer in time.
std::uint8_t QueryDirect(LinkSession& session);

// Sends a text command to a device in its application: 0 when it went out (whether or not a
// reply came), 1 when not: the device was not in its application, its path would not open,
// or the system refused the write at once.
int SendTextCommand(LinkSession& session, std::string_view text);

// Opens the link's DevicePath for frame transfers.
DeviceHandle OpenDevice(LinkSession& session);

}  // namespace quorvane

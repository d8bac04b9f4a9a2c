// The device's commands as frames on the link: erase, write, read, the closing commands, the
// direct query and the text commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/nodiscard.h"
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

// What a direct device said to the query.
struct [[nodiscard]] DirectAnswer {
  enum class Kind {
    kAnswered,   // `value` is its answer byte; 1 means it takes a transfer
    kNotOpened,  // its path would not open ("Device does not exist" has been logged)
    kNoAnswer,   // the write or the read did not finish in time
  };
  Kind kind = Kind::kNoAnswer;
  std::uint8_t value = 0;

  bool Accepted() const { return kind == Kind::kAnswered && value == 1; }
};

DirectAnswer QueryDirect(LinkSession& session);

// Whether a text command went out to a device in its application.
enum class QUORVANE_NODISCARD TextCommandResult {
  kSent,     // written, whether or not a reply came
  kNotSent,  // not in its application, its path would not open, or the write refused at once
};

TextCommandResult SendTextCommand(LinkSession& session, std::string_view text);

// Opens the link's DevicePath for frame transfers.
DeviceHandle OpenDevice(LinkSession& session);

// After an open of DevicePath failed and its Part's text was told: the system's reason and
// what fixes it, on the line after.
void TellOpenFailure(LinkSession& session);

}  // namespace quorvane

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/device_messages.h"

// The texts of the device workflows and jobs.
namespace quorvane::messages {

inline constexpr const char* kUndetectedDevice = "Undetected device";
inline constexpr const char* kFirstTextCommand = "%%MtfbyMog";
inline constexpr const char* kSecondTextCommand = "%%HimeVlbhWQ";
inline constexpr const char* kStartLoading = "Start loading!";
inline constexpr const char* kLoadingCompleted = "Loading completed";
// A chunk read back unlike what was written: told in the closing command's words.
inline constexpr const char* kReadBackDiffers = kFinishLoadingCheckFailure;
inline constexpr const char* kLookingForEquipment = "Looking for equipment...";
inline constexpr const char* kEradicatingData = "Eradicating data...";
inline constexpr const char* kDeleteCompleted = "Delete completed!!";
inline constexpr const char* kComplete = "Complete!!";
// Ends in two full-width exclamation marks, in the program's code page (GBK: A3 A1).
inline constexpr const char* kLeaveLoadingMode =
    "Please double-click the button to exit loading mode\xA3\xA1\xA3\xA1";
inline constexpr const char* kStartVerifying = "Start verifying!";
inline constexpr const char* kStartReading = "Start reading!";
// Told when several barcode devices are present, before the device the job works on.
inline constexpr const char* kSeveralDevices = " barcode devices are present; working on ";
inline constexpr const char* kJobBusy = "Another device job is running. Please wait until it ends.";
inline constexpr const char* kFixedPartOnly =
    "The region is blank or its index does not tell its length: only its fixed part was read.";

// The verify job's verdicts: "The device holds this list: 36 barcodes, 4259 bytes, CRC
// 0x6ACD1B27." or where it first differs ("in the record of barcode …") and how many chunks do.
std::string DeviceHoldsList(std::size_t barcodes, std::uint32_t length, std::uint32_t crc);
std::string DeviceDiffers(std::uint32_t flash_address, const std::string& where,
                          std::size_t differing_chunks, std::size_t chunks);

}  // namespace quorvane::messages

#pragma once

// The texts of the device workflows and jobs.
namespace quorvane::messages {

inline constexpr const char* kUndetectedDevice = "Undetected device";
inline constexpr const char* kFirstTextCommand = "%%MtfbyMog";
inline constexpr const char* kSecondTextCommand = "%%HimeVlbhWQ";
inline constexpr const char* kStartLoading = "Start loading!";
inline constexpr const char* kLoadingCompleted = "Loading completed";
inline constexpr const char* kReadBackDiffers = " Check failure!";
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

}  // namespace quorvane::messages

#pragma once

#include <string>

// The texts the device link tells the operator.
namespace quorvane::messages {

inline constexpr const char* kOutTimeout = "Out timeout!";
inline constexpr const char* kDeviceDoesNotExist = "Device does not exist";
inline constexpr const char* kEquipmentDoesNotExist = "Equipment does not exist";

// What each frame operation tells when its write (… Load failure!) or its read (… Check
// failure!) fails. The closing commands' texts go into a message box, the others into the log.
inline constexpr const char* kEraseLoadFailure = "Erase Load failure!";
inline constexpr const char* kEraseCheckFailure = "SPIE Check failure!";
inline constexpr const char* kWriteLoadFailure = "WRITE Load failure!";
inline constexpr const char* kWriteCheckFailure = "SPIW Check failure!";
inline constexpr const char* kReadLoadFailure = "SPI Load failure!";
inline constexpr const char* kReadCheckFailure = "SPIR Check failure!";
inline constexpr const char* kFinishLoadingLoadFailure = " Load failure!";
inline constexpr const char* kFinishLoadingCheckFailure = " Check failure!";
inline constexpr const char* kFinishDirectLoadFailure = "Load failure!";
inline constexpr const char* kFinishDirectCheckFailure = "Check failure!";

// Told after a text of the three above when the system would not open the device: its reason
// and what fixes it on this system.
std::string CannotOpen(const std::string& path, const std::string& reason);

}  // namespace quorvane::messages

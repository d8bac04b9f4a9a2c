// The texts the device link tells the operator.
#pragma once

#include <string>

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

// A device as a job names it: its path, serial number and USB port, "not told" where the
// system does not tell them.
std::string DeviceDescription(const std::string& path, const std::string& serial,
                              const std::string& port);

// Told after a text of the three above when the system would not open the device: its reason
// and what fixes it on this system.
std::string CannotOpen(const std::string& path, const std::string& reason);

// Linux: the access rule as the package installs it, and what to do where a device cannot be
// opened: with the rule installed, where it is and whom it lets in; without it (a build tree),
// how to install the tree's copy.
inline constexpr const char* kInstalledRule = "/usr/lib/udev/rules.d/70-quorvane.rules";
std::string AccessRuleAdvice();

}  // namespace quorvane::messages

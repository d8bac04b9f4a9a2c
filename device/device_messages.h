#pragma once

// The texts the device link tells the operator.
namespace quorvane::messages {

inline constexpr const char* kOutTimeout = "Out timeout!";
inline constexpr const char* kDeviceDoesNotExist = "Device does not exist";
inline constexpr const char* kEquipmentDoesNotExist = "Equipment does not exist";

}  // namespace quorvane::messages

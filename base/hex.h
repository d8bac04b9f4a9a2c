// Numbers as hexadecimal text, as the program writes addresses, CRCs and USB ids.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvane {

enum class HexCase { kUpper, kLower };

// "0x" and `digits` hexadecimal digits of `value`: upper case for addresses and CRCs
// ("0x0012ABCD"), lower case for USB ids as the system writes them ("0x1a2b").
inline std::string HexText(std::uint32_t value, int digits, HexCase letters = HexCase::kUpper) {
  char text[16];
  std::snprintf(text, sizeof text, letters == HexCase::kUpper ? "0x%0*X" : "0x%0*x", digits,
                static_cast<unsigned>(value));
  return text;
}

}  // namespace quorvane

#pragma once

// Copying the short pieces a record is made of. A copy whose length the compiler knows to be
// small is otherwise expanded into a string instruction that takes longer to start than most
// of these pieces take to copy; fixed-size moves, the last one overlapping, do not.
#include <cstddef>
#include <cstring>

namespace quorvane {

// Copies `count` bytes from `from` to `to` (not overlapping), reading and writing no byte
// outside either range.
inline void CopyShort(char* to, const char* from, std::size_t count) {
  if (count >= 16) {
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) std::memcpy(to + at, from + at, 16);
    if (at < count) std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

}  // namespace quorvane

// POSIX: a write that goes out whole or says why not.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace quorvane {

// Writes all `size` bytes at `data` to `fd`, again where a signal cut a write short. 0 when
// all went out, else the system's error number (ENOSPC where the system took nothing more).
inline int WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : ENOSPC;
    }
  }
  return 0;
}

}  // namespace quorvane

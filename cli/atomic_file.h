#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace quorvane::cli {

// Writes `bytes` to `path` so that the path holds either its old content or all of the new
// one: a temporary file beside it, flushed to disk, then renamed over it.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Reads a whole file of at most `limit` bytes.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit);

}  // namespace quorvane::cli

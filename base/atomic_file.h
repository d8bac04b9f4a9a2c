// Whole files in one go: one replaced whole or not at all, one read whole up to a limit, and
// where a command may write a file it makes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace quorvane {

// The temporary file beside a file being replaced: "dump.bin.quorvane-partial".
inline constexpr const char* kPartialSuffix = ".quorvane-partial";

// Writes `bytes` to `path` so that the path holds either its old content or all of the new
// one: a temporary file beside it (kPartialSuffix; one left by a run that was killed is
// removed first), flushed to disk, given the old file's permissions, then renamed over it.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Where `build` may write its image `output`, given that it reads `input`: the path itself,
// or for a symbolic link the regular file it names. Refused when the target exists and is not
// a regular file (a device, a FIFO, a folder, a link to nothing or to such a thing), or when it
// is the input file itself. A new file needs an existing folder that can take it.
Result<std::string> ResolveOutputFile(const std::string& output, const std::string& input);

// Reads a whole regular file of at most `limit` bytes.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit);

}  // namespace quorvane

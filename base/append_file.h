// Appending whole lines to a file others may append to as well: checked first, written whole or
// not at all, and numbered where a sequence keeps count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvane {

// Whether `path` can take appended lines: a regular file that can be written, or a name that
// can be created in an existing folder; not a folder, FIFO, device or socket, and not the same
// file as any of `others` (files the run reads or writes). Nothing is created or changed.
Status CheckAppendTarget(const std::string& path, const std::vector<std::string>& others);

// Appends `text` to the regular file at `path` (created when missing) in one write, under an
// exclusive lock that other appenders of ours take too, and flushes it to the disk. A write
// that does not go out whole is taken back: the file is cut to its length before it, so no
// part of the text stays. Never blocks on a FIFO.
Status AppendWhole(const std::string& path, std::string_view text);

// The same for a numbered line: under the lock, the number after the one kept in the file
// `counter` (1 when there is none) is kept there, on the disk, before it is handed to `line`
// and the line it makes is appended. Runs that share the file never get the same number; a
// failure after the number was kept leaves a gap, never a number given twice, and one before
// it appends nothing. Neither file is opened through a link. With `used` (asked just before
// the lock), the number counts on from the highest one `used` tells is taken already where the
// counter is missing or below it (a counter lost or put back), so that a number never comes
// round again; where `used` cannot tell, the counter alone counts. The number the line got.
Result<std::uint64_t> AppendNumbered(const std::string& path, const std::string& counter,
                                     const std::function<std::string(std::uint64_t)>& line,
                                     const std::function<Result<std::uint64_t>()>& used = {});

}  // namespace quorvane

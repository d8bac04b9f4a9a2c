#pragma once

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

}  // namespace quorvane

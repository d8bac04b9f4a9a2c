#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvane {

// Where the lines of a list's text end, found in one pass over it: the offset of every LF
// before the first 0x1A, and how much of the text there is before that mark (all of it when
// there is none). Several bytes are looked at a step, where the processor can.
struct LineEnds {
  std::vector<std::uint32_t> feeds;
  std::size_t size = 0;
};

LineEnds FindLineEnds(std::string_view text);

}  // namespace quorvane

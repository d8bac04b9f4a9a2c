#pragma once

#include <string>
#include <string_view>

namespace quorvane::cli {

// The program's texts are 8-bit in its code page (GBK). Terminals other than Windows' expect
// UTF-8, so texts beyond ASCII are converted for them; Windows' console takes them as they are.
std::string ForTerminal(std::string_view text);

}  // namespace quorvane::cli

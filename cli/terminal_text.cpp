#include "cli/terminal_text.h"

#include "base/code_page.h"

namespace quorvane::cli {

std::string ForTerminal(std::string_view text) {
#ifdef _WIN32
  return std::string(text);  // the console shows the program's code page
#else
  return CodePageToUtf8(text);
#endif
}

}  // namespace quorvane::cli

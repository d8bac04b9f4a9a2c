#include "cli/terminal_text.h"

#include <algorithm>

#ifndef _WIN32
#include <iconv.h>
#endif

namespace quorvane::cli {

std::string ForTerminal(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
#ifdef _WIN32
  (void)ascii;
  return std::string(text);
#else
  if (ascii) return std::string(text);
  iconv_t convert = iconv_open("UTF-8", "GBK");
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string in(text);
  std::string out(in.size() * 3 + 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t done = iconv(convert, &from, &from_left, &to, &to_left);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1)) return std::string(text);
  out.resize(out.size() - to_left);
  return out;
#endif
}

}  // namespace quorvane::cli

/*
 * Prepares text for a terminal in two independent ways: control characters become visible \xHH
 * escapes, and long lines are broken at blanks. The escaping functions first settle how the bytes
 * are encoded, since that decides whether bytes above 0x7F may pass. The wrapping functions come
 * in two kinds: WrapAfter and WrapIndented count bytes and rebuild the spacing, while WrapLine
 * counts terminal columns and keeps the spacing inside a line.
 */
#include "cli/terminal_text.h"

#include "base/code_page.h"
#include "base/os.h"

#include <algorithm>

namespace quorvane::cli {
namespace {

// Always two upper-case digits, high half first: 0x1B becomes \x1B.
void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Escapes C0 controls but TAB, DEL, and the two-byte UTF-8 forms of C1 controls (U+0080 to
// U+009F). With `raw_high`, the text is not UTF-8 and every byte above 0x7F is escaped.
std::string EscapeControls(std::string_view text, bool raw_high) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // CR and LF fall under this test too, so a caller that wants to keep a line end has to take it
    // off first.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F || (raw_high && byte >= 0x80)) {
      AppendEscaped(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // Both bytes of the pair are escaped and the index moves past the second: C2 9B becomes
      // \xC2\x9B, while C2 A0 is left as it is.
      AppendEscaped(out, byte);
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// Reads the number of continuation bytes from each lead byte and checks that they are there: 0xE4
// asks for two. Empty text passes.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    if (byte >= 0xC2 && byte < 0xE0) {
      more = 1;
    } else if (byte >= 0xE0 && byte < 0xF0) {
      more = 2;
    } else if (byte >= 0xF0 && byte < 0xF5) {
      more = 3;
    } else if (byte >= 0x80) {
      // A continuation byte without a lead, or a byte that starts no UTF-8 sequence, such as 0xC0
      // or 0xFF.
      return false;
    }
    // The sequence is cut off by the end of the text: a three-byte lead at index 4 of 6 bytes
    // gives 4 + 2 >= 6. This also keeps the loop below within bounds.
    if (i + more >= text.size() && more > 0) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

}  // namespace

// Judged as a whole: a single invalid byte makes every byte above 0x7F in the name appear escaped,
// including those of well-formed characters.
std::string NameForTerminal(std::string_view text) {
  return EscapeControls(text, !IsUtf8(text));
}

std::string ForTerminal(std::string_view text) {
  // Taken off before escaping and put back at the end. A CR LF in the middle, or a lone LF at the
  // end, is shown as escapes.
  const bool line_end = text.ends_with("\r\n");
  if (line_end) text.remove_suffix(2);
  std::string out;
  if (os::TerminalShowsUtf8()) {
    const Result<std::string> utf8 = CodePageToUtf8Exactly(text);
    // Text that does not convert exactly is not guessed at: its original bytes above 0x7F are all
    // escaped.
    out = utf8 ? EscapeControls(utf8.value(), false) : EscapeControls(text, true);
  } else {
    out = EscapeControls(text, false);  // the console shows the program's code page
  }
  if (line_end) out += "\r\n";
  return out;
}

std::size_t TerminalWidth(std::FILE* out) {
  return os::TerminalColumns(out).value_or(80);
}

std::string WrapIndented(std::string_view text, std::size_t width, std::string_view indent) {
  return WrapAfter(indent, text, width, indent);
}

// Width is counted in bytes, which equals columns for ASCII. No blank is put between `lead` and
// the first word, so `lead` has to bring its own spacing. Runs of blanks in the text shrink to
// one.
std::string WrapAfter(std::string_view lead, std::string_view text, std::size_t width,
                      std::string_view indent) {
  std::string out(lead);
  std::size_t column = lead.size();
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // The 1 is the blank before the word. At width 10, "alpha beta" stays on one line, since 5 + 1
    // + 4 is not above 10. The first word of a line is never moved, so an overlong one cannot
    // loop.
    if (!first && column + 1 + word.size() > width) {
      out += '\n';
      out += indent;
      column = indent.size();
      first = true;
    }
    if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out;
}

namespace {

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The mask keeps the lead byte's payload bits: for three bytes 0x3F >> 2 is 0x0F. E4 B8 AD
    // thus gives 4, then 0x138, then 0x4E2D, which Wide counts as two columns.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    columns += Wide(c) ? 2 : 1;
    at += length;
  }
  return columns;
}

std::string WrapLine(std::string_view text, std::size_t first, std::size_t width,
                     std::string_view indent) {
  std::string out;
  std::size_t room = first;
  // The blanks a text starts with are part of it: no break among them.
  std::size_t from = text.find_first_not_of(' ');
  // Text that fits, is empty or holds only blanks skips the loop and is returned unchanged.
  while (from != std::string_view::npos && Columns(text) > room) {
    std::size_t at = std::string_view::npos;
    for (std::size_t blank = text.find(' ', from); blank != std::string_view::npos;
         blank = text.find(' ', blank + 1)) {
      // Leaves `at` on the last blank whose preceding text still fits. With "one two three" and
      // room for 8, the blanks are at 3 and 7, so the line is "one two" and "three" goes on.
      if (Columns(text.substr(0, blank)) > room) break;
      at = blank;
    }
    if (at == std::string_view::npos) at = text.find(' ', from);  // a word wider than a line
    // No blank is left to break at, so the rest goes out as one line, however wide.
    if (at == std::string_view::npos) break;
    std::string_view line = text.substr(0, at);
    while (line.ends_with(' ')) line.remove_suffix(1);
    out.append(line);
    out += '\n';
    out.append(indent);
    text.remove_prefix(at);
    // Drops the blanks at the break, so the next line starts with a word right after the indent;
    // min covers a rest made of blanks alone.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty()) break;
    // Later lines share `width` with their indent: 79 with an indent of 2 leaves 77. At least 1 is
    // kept, so the subtraction cannot wrap around.
    room = width > Columns(indent) ? width - Columns(indent) : 1;
    from = 0;
  }
  out.append(text);
  return out;
}

}  // namespace quorvane::cli

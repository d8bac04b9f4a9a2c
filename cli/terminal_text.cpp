#include "cli/terminal_text.h"

#include "base/code_page.h"
#include "base/os.h"

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Marks that close a phrase stay at the end of its line; marks that open one, at the start of
// the next.
bool Closing(char32_t c) {
  return c == U'\u3001' || c == U'\u3002' || c == U'\uFF0C' || c == U'\uFF1A' || c == U'\uFF1B' ||
         c == U'\uFF01' || c == U'\uFF1F' || c == U'\uFF09' || c == U'\u300D' || c == U'\u300F' ||
         c == U'\u201D' || c == U'\u2019' || c == U'\u3011' || c == U')' || c == U'.' ||
         c == U',' || c == U':' || c == U';';
}
bool Opening(char32_t c) {
  return c == U'\uFF08' || c == U'\u300C' || c == U'\u300E' || c == U'\u201C' || c == U'\u2018' ||
         c == U'\u3010' || c == U'(';
}

// The character of UTF-8 `text` at `at`, and how many bytes it takes.
std::pair<char32_t, std::size_t> CharAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  return {c, std::min(length, text.size() - at)};
}

// A piece of text no line breaks inside, and whether a blank stood before it.
struct Piece {
  std::string_view text;
  bool blank_before = false;
};

// The text's pieces: its words between blanks and, where words are written without blanks (in
// Chinese), each wide character, a closing mark kept with the character before it and an
// opening one with the character after it.
std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t start = kNone;
  bool blank = false;        // a blank since the last piece
  bool start_blank = false;  // the piece under way had a blank before it
  char32_t before = U' ';
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = CharAt(text, at);
    if (c == U' ') {
      if (start != kNone) pieces.push_back({text.substr(start, at - start), start_blank});
      start = kNone;
      blank = true;
    } else if (start == kNone) {
      start = at;
      start_blank = blank;
      blank = false;
    } else if ((Wide(before) || Wide(c)) && !Closing(c) && !Opening(before)) {
      pieces.push_back({text.substr(start, at - start), start_blank});
      start = at;
      start_blank = false;
    }
    before = c;
    at += length;
  }
  if (start != kNone) pieces.push_back({text.substr(start), start_blank});
  return pieces;
}

}  // namespace

std::string WrapAfter(std::string_view lead, std::string_view text, std::size_t width,
                      std::string_view indent) {
  std::string out(lead);
  std::size_t column = Columns(lead);
  // Whether the line holds anything to break after: a lead wider than the indent does.
  bool filled = column > Columns(indent);
  bool line_start = true;
  for (const Piece& piece : Pieces(text)) {
    const std::size_t gap = !line_start && piece.blank_before ? 1 : 0;
    const std::size_t columns = Columns(piece.text);
    if (filled && column + gap + columns > width) {
      out += '\n';
      out += indent;
      column = Columns(indent);
    } else if (gap == 1) {
      out += ' ';
      ++column;
    }
    out += piece.text;
    column += columns;
    filled = true;
    line_start = false;
  }
  return out;
}

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = CharAt(text, at);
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

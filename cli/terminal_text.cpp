#include "cli/terminal_text.h"

#include "base/code_page.h"
#include "base/os.h"

#include <algorithm>

namespace quorvane::cli {
namespace {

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
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F || (raw_high && byte >= 0x80)) {
      AppendEscaped(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscaped(out, byte);
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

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
      return false;
    }
    if (i + more >= text.size() && more > 0) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

}  // namespace

std::string NameForTerminal(std::string_view text) {
  return EscapeControls(text, !IsUtf8(text));
}

std::string ForTerminal(std::string_view text) {
  const bool line_end = text.ends_with("\r\n");
  if (line_end) text.remove_suffix(2);
  std::string out;
  if (os::TerminalShowsUtf8()) {
    const Result<std::string> utf8 = CodePageToUtf8Exactly(text);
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

}  // namespace quorvane::cli

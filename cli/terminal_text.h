// Text made safe and readable on a terminal: converted, escaped and wrapped between words.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane::cli {

// Text that comes from a file, a device or the system, made safe to print on a terminal.
// The program's texts are 8-bit in its code page (GBK). Terminals other than Windows' expect
// UTF-8, so texts beyond ASCII are converted for them; Windows' console takes them as they are.
// Control characters other than TAB (C0, DEL and, after conversion, C1) are shown as \xHH, so
// no byte of a list or an image can move the cursor, retitle or clear the terminal. A CR LF at
// the very end is kept as the line end it is.
std::string ForTerminal(std::string_view text);

// A name as the system or a device tells it (a path, a serial number, a command-line word, the
// system's own error text), made safe to print the same way. It is shown as it is: UTF-8 where
// it is UTF-8 (bytes that are not are shown as \xHH), never taken for the code page.
std::string NameForTerminal(std::string_view text);

// How many columns the terminal `out` writes to has; 80 where it does not tell.
std::size_t TerminalWidth(std::FILE* out);

// `text` after `indent`, broken between words so that no line is wider than `width` (a word
// longer than a line keeps a line of its own); every line after the first starts with `indent`
// too. The lines are joined by "\n", without one at the end.
std::string WrapIndented(std::string_view text, std::size_t width, std::string_view indent);

// How many columns `text` (UTF-8) takes on a terminal: two for a wide East Asian character,
// one for any other.
std::size_t Columns(std::string_view text);

// A log line for a terminal: `text` broken at blanks so that its first line takes at most
// `first` columns and every further line, after `indent`, at most `width`. Blanks the text
// starts with stay (" Check failure!"); a word longer than a line keeps a line of its own. The
// lines are joined by "\n", without one at the end.
std::string WrapLine(std::string_view text, std::size_t first, std::size_t width,
                     std::string_view indent);

// The same with `lead` in place of the first line's indent (an option's names, say).
std::string WrapAfter(std::string_view lead, std::string_view text, std::size_t width,
                      std::string_view indent);

}  // namespace quorvane::cli

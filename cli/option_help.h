// A command's help: its prose and its options, wrapped to the terminal's width.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace CLI {
class App;
}  // namespace CLI

namespace quorvane::cli {

// The options part of a command's help, from what the command registered: each option's
// names, the word for its value and its description, the descriptions wrapped in one column.
// Options without a description (the list's words, --help) are left out.
void PrintOptionHelp(const CLI::App& command, std::FILE* to);

// The help's prose, written wrapped at some width, wrapped anew to the width of the terminal
// `to` writes to (80 columns off a terminal), between words only. A line whose indent is deeper
// than the line before it continues that line (the usage's options, a row of a table); so does
// prose at no indent, up to a blank line or a line ending in ':'. A table row ("  0      done")
// and a usage line keep their text's column on the lines they wrap onto, and "[--option WORD]"
// stays whole.
void PrintHelpText(std::string_view text, std::FILE* to);

// The same for a width given.
std::string WrapHelpText(std::string_view text, std::size_t width);

}  // namespace quorvane::cli

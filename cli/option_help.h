#pragma once

#include <cstdio>

namespace CLI {
class App;
}  // namespace CLI

namespace quorvane::cli {

// The options part of a command's help, from what the command registered: each option's
// names, the word for its value and its description, the descriptions wrapped in one column.
// Options without a description (the list's words, --help) are left out.
void PrintOptionHelp(const CLI::App& command, std::FILE* to);

}  // namespace quorvane::cli

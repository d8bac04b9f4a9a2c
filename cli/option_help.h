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

// The same lines as text, for a test or a page that shows them.
std::string OptionHelp(const CLI::App& command);

}  // namespace quorvane::cli

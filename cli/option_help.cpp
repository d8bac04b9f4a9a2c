#include "cli/option_help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

// Lines of the help stay within this many columns.
constexpr std::size_t kWidth = 88;
// Names wider than this get their description after two spaces instead of in the column.
constexpr std::size_t kWidestInColumn = 18;

// "-o, --output FILE": the short names, the long names, then the value's word.
std::string NamesOf(const CLI::Option& option) {
  std::string names;
  const auto add = [&](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
  for (const std::string& name : option.get_snames()) add("-" + name);
  for (const std::string& name : option.get_lnames()) add("--" + name);
  if (option.get_expected_min() > 0) names += " " + option.get_type_name();
  return names;
}

}  // namespace

void PrintOptionHelp(const CLI::App& command, std::FILE* to) {
  std::vector<std::pair<std::string, const CLI::Option*>> shown;
  std::size_t widest = 0;
  for (const CLI::Option* option : command.get_options()) {
    if (!option->nonpositional() || option->get_description().empty()) continue;
    shown.emplace_back(NamesOf(*option), option);
    if (shown.back().first.size() <= kWidestInColumn) {
      widest = std::max(widest, shown.back().first.size());
    }
  }
  const std::string indent(2 + widest + 2, ' ');
  for (const auto& [names, option] : shown) {
    std::string lead = "  " + names + "  ";
    if (lead.size() < indent.size()) lead.resize(indent.size(), ' ');
    std::fprintf(to, "%s\n", WrapAfter(lead, option->get_description(), kWidth, indent).c_str());
  }
}

}  // namespace quorvane::cli

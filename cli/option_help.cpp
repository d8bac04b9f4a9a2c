#include "cli/option_help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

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

// Appends `text` word by word, starting at `column` of a line that already holds `used`
// columns, and continuing lines at `column`.
void Wrap(std::string& out, std::string_view text, std::size_t used, std::size_t column) {
  std::size_t at = used;
  bool first_word = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (!first_word && at + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(column, ' ');
      at = column;
    } else if (!first_word) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    first_word = false;
  }
  out += '\n';
}

}  // namespace

std::string OptionHelp(const CLI::App& command) {
  std::vector<std::pair<std::string, const CLI::Option*>> shown;
  std::size_t widest = 0;
  for (const CLI::Option* option : command.get_options()) {
    if (!option->nonpositional() || option->get_description().empty()) continue;
    shown.emplace_back(NamesOf(*option), option);
    if (shown.back().first.size() <= kWidestInColumn) {
      widest = std::max(widest, shown.back().first.size());
    }
  }
  const std::size_t column = 2 + widest + 2;
  std::string out;
  for (const auto& [names, option] : shown) {
    out += "  " + names;
    const std::size_t used = 2 + names.size();
    const std::size_t start = std::max(column, used + 2);
    out.append(start - used, ' ');
    Wrap(out, option->get_description(), start, column);
  }
  return out;
}

void PrintOptionHelp(const CLI::App& command, std::FILE* to) {
  std::fputs(OptionHelp(command).c_str(), to);
}

}  // namespace quorvane::cli

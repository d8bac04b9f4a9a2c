#include "cli/option_help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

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

std::size_t IndentOf(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at == std::string_view::npos ? line.size() : at;
}

bool IsUsage(std::string_view line) {
  line.remove_prefix(IndentOf(line));
  return line.starts_with("Usage: ") || line.starts_with("quorvane-cli ");
}

// Where the text of `line` wraps back to: after "Usage: quorvane-cli COMMAND ", after the gap
// of a table row, else at its indent.
std::size_t HangingColumn(std::string_view line) {
  const std::size_t indent = IndentOf(line);
  if (IsUsage(line)) {
    std::size_t at = indent;
    for (int word = 0; word < (line.substr(indent).starts_with("Usage: ") ? 3 : 2); ++word) {
      at = line.find(' ', at);
      if (at == std::string_view::npos) return indent;
      at = line.find_first_not_of(' ', at);
      if (at == std::string_view::npos) return indent;
    }
    return at;
  }
  if (indent > 0) {
    const std::size_t gap = line.find("  ", indent);
    if (gap != std::string_view::npos) {
      const std::size_t text = line.find_first_not_of(' ', gap);
      if (text != std::string_view::npos) return text;
    }
  }
  return indent;
}

// Spaces inside [...] become a mark no wrapping breaks at, and back; a group wider than `room`
// breaks between its words all the same.
constexpr char kKeep = '\x1F';
std::string KeepBrackets(std::string_view text, std::size_t room) {
  std::string out(text);
  int depth = 0;
  std::size_t opened = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '[' && depth++ == 0) opened = i;
    if (out[i] != ']' || --depth != 0 || i + 1 - opened > room) continue;
    for (std::size_t k = opened; k < i; ++k) {
      if (out[k] == ' ') out[k] = kKeep;
    }
  }
  return out;
}

// One entry of the help: its first line's lead (up to the hanging column), its words, where it
// wraps back to.
struct HelpEntry {
  std::string lead;
  std::string words;
  std::size_t hanging = 0;
  std::size_t indent = 0;
  bool usage = false;
  bool open = false;  // a further line may continue it
};

}  // namespace

std::string WrapHelpText(std::string_view text, std::size_t width) {
  std::string out;
  HelpEntry entry;
  const auto flush = [&] {
    if (!entry.open) return;
    // On a narrow terminal a deep indent would leave too little room for the words.
    const std::size_t hanging = std::min(entry.hanging, width / 3);
    std::string wrapped =
        WrapAfter(entry.lead, KeepBrackets(entry.words, width > hanging ? width - hanging : 1),
                  width, std::string(hanging, ' '));
    for (char& c : wrapped) c = c == kKeep ? ' ' : c;
    out += wrapped + "\n";
    entry = {};
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t indent = IndentOf(line);
    if (indent == line.size()) {
      flush();
      out += "\n";
      continue;
    }
    const std::string_view content = line.substr(indent);
    const bool continues =
        entry.open && !IsUsage(line) &&
        (indent > entry.indent || (indent == 0 && entry.indent == 0 && !entry.usage));
    if (continues) {
      // A row with no gap in its first line wraps back to where its own next line stood.
      if (entry.hanging == entry.indent) entry.hanging = indent;
      entry.words += ' ';
      entry.words += content;
      continue;
    }
    flush();
    entry.open = true;
    entry.indent = indent;
    entry.usage = IsUsage(line);
    entry.hanging = HangingColumn(line);
    entry.lead = std::string(line.substr(0, entry.hanging));
    entry.words = std::string(line.substr(entry.hanging));
    if (content.ends_with(':')) flush();  // a heading: what follows is its own
  }
  flush();
  return out;
}

void PrintHelpText(std::string_view text, std::FILE* to) {
  const std::string wrapped = WrapHelpText(text, TerminalWidth(to));
  std::fwrite(wrapped.data(), 1, wrapped.size(), to);
}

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
  const std::size_t width = TerminalWidth(to);
  const std::string indent(std::min(2 + widest + 2, width / 3), ' ');
  for (const auto& [names, option] : shown) {
    std::string lead = "  " + names + "  ";
    if (lead.size() < indent.size()) lead.resize(indent.size(), ' ');
    std::fprintf(to, "%s\n", WrapAfter(lead, option->get_description(), width, indent).c_str());
  }
}

}  // namespace quorvane::cli

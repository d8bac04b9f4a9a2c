// The command line: the commands, their options on CLI11, and how wrong words are answered.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "quorvane/version.h"

namespace quorvane::cli {
namespace {

constexpr CommandEntry kCommands[] = {
    {"check", "read and check a barcode list", AddCheck, PrintCheckHelp},
    {"build", "check a barcode list and write its lookup image", AddBuild, PrintBuildHelp},
    {"inspect", "show what a lookup image or flash dump holds, look barcodes up", AddInspect,
     PrintInspectHelp},
    {"devices", "list the barcode devices present and their mode", AddDevices, PrintDevicesHelp},
    {"load", "convert a barcode list and write it into the device", AddLoad, PrintLoadHelp},
    {"erase", "erase the lookup data stored on the device", AddErase, PrintEraseHelp},
    {"verify", "tell whether the device holds a barcode list, without writing", AddVerify,
     PrintVerifyHelp},
    {"read", "read the device's lookup data into a flash dump", AddRead, PrintReadHelp},
    {"watch", "armed with a list, load each device as it is plugged in", AddWatch, PrintWatchHelp},
    {"report", "tell from many stations' records which devices hold a list", AddReport,
     PrintReportHelp},
};

void PrintUsage(std::FILE* to) {
  std::string text = "Usage: quorvane-cli COMMAND [OPTIONS]\n\nCommands:\n";
  for (const CommandEntry& command : kCommands) {
    std::string name = "  " + std::string(command.name);
    name.resize(12, ' ');
    text += name + std::string(command.summary) + "\n";
  }
  text +=
      "\n'quorvane-cli help COMMAND' (or 'quorvane-cli COMMAND --help') tells more about a\n"
      "command; 'quorvane-cli --version' (or -V) tells the version.\n";
  PrintHelpText(text, to);
  PrintExitCodes(to);
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// " (did you mean --json?)" for the nearest of `known` within a few edits; empty when none is
// near enough to be what was meant.
std::string Suggestion(std::string_view word, const std::vector<std::string>& known) {
  const std::string_view bare = word.substr(0, word.find('='));
  const std::string* best = nullptr;
  std::size_t best_distance = std::max<std::size_t>(2, bare.size() / 3) + 1;
  for (const std::string& name : known) {
    const std::size_t distance = EditDistance(bare, name);
    if (distance < best_distance) {
      best = &name;
      best_distance = distance;
    }
  }
  return best == nullptr ? std::string() : " (did you mean " + *best + "?)";
}

// Registers `entry` on `app` as its subcommand, with its options and its own -h and --help
// (set in `help`); `run` gets what runs it.
CLI::App& AddCommand(CLI::App& app, const CommandEntry& entry, bool& help, CommandRun& run) {
  CLI::App& command = *app.add_subcommand(std::string(entry.name), std::string(entry.summary));
  command.set_help_flag();
  command.add_flag("-h,--help", help);
  // Unknown options are kept and answered in the program's own words, with a suggestion.
  command.allow_extras();
  run = entry.add(command);
  return command;
}

// Prints the help of `entry`, its options as it registers them.
void PrintCommandHelp(const CommandEntry& entry, std::FILE* to) {
  CLI::App app("quorvane-cli");
  bool help = false;
  CommandRun run;
  entry.help(AddCommand(app, entry, help, run), to);
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

}  // namespace

void PrintExitCodes(std::FILE* to) {
  PrintHelpText(
      "\n"
      "Exit status, the same for every command:\n"
      "  0      done: accepted, written, loaded, erased, the device holds the list, intact\n"
      "  1      the list was rejected, the device differs, the data is damaged, or the job\n"
      "         failed on the device\n"
      "  2      wrong words on the command line, or a file of the command's own (the list,\n"
      "         an image, a dump, the record) is missing or could not be read or written\n"
      "  3      no device was worked on: none present, the named one absent, or several and\n"
      "         the choice did not settle on one\n"
      "  4      the job was done, but its --record line could not be written\n"
      "  128+N  signal N stopped the job (130 for Ctrl+C)\n",
      to);
}

void TryHelp(std::FILE* err, std::string_view command) {
  std::fprintf(err, "Try 'quorvane-cli %.*s --help'.\n", static_cast<int>(command.size()),
               command.data());
}

int ExitCode(Outcome outcome, int signal) {
  switch (outcome) {
    case Outcome::kSuccess:
      return 0;
    case Outcome::kFailure:
      return 1;
    case Outcome::kUsage:
    case Outcome::kIoError:
      return 2;
    case Outcome::kNoDevice:
    case Outcome::kAmbiguousDevice:
      return 3;
    case Outcome::kNotRecorded:
      return 4;
    case Outcome::kInterrupted:
      return 128 + signal;
  }
  return 2;
}

const char* ResultWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSuccess:
    case Outcome::kNotRecorded:
      return "ok";
    case Outcome::kFailure:
      return "failed";
    case Outcome::kUsage:
      return "usage";
    case Outcome::kIoError:
      return "io-error";
    case Outcome::kNoDevice:
      return "no-device";
    case Outcome::kAmbiguousDevice:
      return "ambiguous-device";
    case Outcome::kInterrupted:
      return "interrupted";
  }
  return "failed";
}

void Complaints::Add(std::string_view text) {
  std::lock_guard lock(mutex_);
  told_.emplace_back(text.substr(0, text.find('\n')));
}

std::string Complaints::Joined() const {
  std::lock_guard lock(mutex_);
  std::string joined;
  for (const std::string& line : told_) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

void Complain(Console& console, std::string_view text) {
  std::string line = "quorvane-cli: " + std::string(text);
  if (!line.ends_with('\n')) line += '\n';
  std::fputs(line.c_str(), console.err);
  std::fflush(console.err);
  console.complaints->Add(text);
}

HidBackend& BackendOf(Console& console, std::optional<HidapiBackend>& own) {
  if (console.backend != nullptr) return *console.backend;
  return own.emplace();
}

namespace {

const CommandEntry* FindCommand(std::string_view name) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                               [&](const CommandEntry& c) { return c.name == name; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

Outcome UnknownCommand(std::string_view name, Console& console) {
  std::vector<std::string> names;
  for (const CommandEntry& command : kCommands) names.emplace_back(command.name);
  Complain(console, "unknown command '" + NameForTerminal(name) + "'" + Suggestion(name, names));
  std::fputs("Try 'quorvane-cli --help'.\n", console.err);
  return Outcome::kUsage;
}

// "help", and "help COMMAND": that command's help.
Outcome RunHelp(Args args, Console& console) {
  if (args.size() == 1) {
    PrintUsage(console.out);
    return Outcome::kSuccess;
  }
  const CommandEntry* asked = FindCommand(args[1]);
  if (asked == nullptr || args.size() > 2) return UnknownCommand(args[1], console);
  PrintCommandHelp(*asked, console.out);
  return Outcome::kSuccess;
}

// The program's own options, where no command is named: --version, --help, or a complaint.
Outcome RunProgramOptions(CLI::App& app, bool version, bool help, std::string_view first,
                          Console& console) {
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    Complain(console, "unknown option " + NameForTerminal(extra.front()) +
                          Suggestion(extra.front(), OptionNames(app)));
    std::fputs("Try 'quorvane-cli --help'.\n", console.err);
    return Outcome::kUsage;
  }
  if (version) {
    std::fprintf(console.out, "quorvane-cli %s\n", QUORVANE_VERSION);
    return Outcome::kSuccess;
  }
  if (help) {
    PrintUsage(console.out);
    return Outcome::kSuccess;
  }
  Complain(console, "unknown option " + NameForTerminal(first));
  std::fputs("Try 'quorvane-cli --help'.\n", console.err);
  return Outcome::kUsage;
}

// The command parsed: its help, a complaint about what CLI11 kept back, or the command run.
Outcome RunParsed(const CommandEntry& named, CLI::App& command, bool command_help,
                  const CommandRun& run, Console& console) {
  if (command_help) {
    named.help(command, console.out);
    return Outcome::kSuccess;
  }
  // What CLI11 kept back: the options it does not know, and the "--" that ended the options.
  std::vector<std::string> extra = command.remaining();
  std::erase(extra, "--");
  if (!extra.empty()) {
    Complain(console, "unknown option " + NameForTerminal(extra.front()) +
                          Suggestion(extra.front(), OptionNames(command)));
    TryHelp(console.err, named.name);
    return Outcome::kUsage;
  }
  return run(console);
}

Outcome RunWords(Args args, Console& console) {
  if (args.empty()) {
    Complain(console, "no command given");
    std::fputs("Try 'quorvane-cli --help'.\n", console.err);
    return Outcome::kUsage;
  }
  const std::string_view first = args[0];
  if (first == "help") return RunHelp(args, console);
  const CommandEntry* named = FindCommand(first);
  if (named == nullptr && !first.starts_with('-')) return UnknownCommand(first, console);

  CLI::App app("quorvane-cli");
  // "/x" is a path, never an option, on every platform; subcommands inherit this.
  app.allow_windows_style_options(false);
  app.set_help_flag();
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("-V,--version", version);
  // Only the command named is registered: the others' options play no part in its words.
  bool command_help = false;
  CLI::App* command = nullptr;
  CommandRun run;
  if (named != nullptr) {
    command = &AddCommand(app, *named, command_help, run);
  } else {
    // An option of its own that is not known is answered below, with a suggestion.
    app.allow_extras();
  }

  // CLI11 takes the words last first.
  std::vector<std::string> words(args.rbegin(), args.rend());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    Complain(console, NameForTerminal(error.what()));
    if (named != nullptr) {
      TryHelp(console.err, named->name);
    } else {
      std::fputs("Try 'quorvane-cli --help'.\n", console.err);
    }
    return Outcome::kUsage;
  }
  if (named == nullptr) return RunProgramOptions(app, version, help, first, console);
  return RunParsed(*named, *command, command_help, run, console);
}

}  // namespace

Outcome RunCommandLine(Args args, Console& console) {
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  const int documents = console.documents;
  const Outcome outcome = RunWords(args, console);
  // With --json every path ends in one document: where the command printed none (a usage
  // error, a refusal, a file it could not read), its complaints, told as they came on the
  // error stream, become one.
  if (!json || console.documents != documents) return outcome;
  const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                 [&](const CommandEntry& c) { return c.name == args[0]; });
  nlohmann::json document = {{"command", known ? nlohmann::json(args[0]) : nlohmann::json(nullptr)},
                             {"result", ResultWord(outcome)},
                             {"message", console.complaints->Joined()},
                             {"log", nlohmann::json::array()}};
  // A device job refused before it began: the complaint is already in plain words.
  if (outcome != Outcome::kSuccess && outcome != Outcome::kUsage) {
    document["plain"] = document["message"];
  }
  PrintJson(console, document);
  return outcome;
}

}  // namespace quorvane::cli

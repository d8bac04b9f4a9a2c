// quorvane-cli: the barcode device tool on the command line.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace {

using quorvane::cli::Outcome;

struct Command {
  std::string_view name;
  Outcome (*run)(quorvane::cli::Args, quorvane::cli::Console&);
  void (*help)(std::FILE*);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"check", quorvane::cli::RunCheck, quorvane::cli::PrintCheckHelp,
     "read and check a barcode list"},
    {"build", quorvane::cli::RunBuild, quorvane::cli::PrintBuildHelp,
     "check a barcode list and write its lookup image"},
    {"inspect", quorvane::cli::RunInspect, quorvane::cli::PrintInspectHelp,
     "show what a lookup image or flash dump holds, look barcodes up"},
    {"devices", quorvane::cli::RunDevices, quorvane::cli::PrintDevicesHelp,
     "list the barcode devices present and their mode"},
    {"load", quorvane::cli::RunLoad, quorvane::cli::PrintLoadHelp,
     "convert a barcode list and write it into the device"},
    {"erase", quorvane::cli::RunErase, quorvane::cli::PrintEraseHelp,
     "erase the lookup data stored on the device"},
};

void PrintUsage(std::FILE* to) {
  std::fputs("Usage: quorvane-cli COMMAND [OPTIONS]\n\nCommands:\n", to);
  for (const Command& command : kCommands) {
    std::fprintf(to, "  %-9.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(command.summary.size()), command.summary.data());
  }
  std::fputs("\n'quorvane-cli COMMAND --help' tells more about a command.\n", to);
}

int ExitCode(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSuccess:
      return 0;
    case Outcome::kFailure:
      return 1;
    case Outcome::kUsage:
      return 2;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name != args[0]) continue;
    const quorvane::cli::Args rest = quorvane::cli::Args(args).subspan(1);
    if (quorvane::cli::WantsHelp(rest)) {
      command.help(stdout);
      return 0;
    }
    quorvane::cli::Console console;
    const int code = ExitCode(command.run(rest, console));
    if (std::fflush(stdout) != 0) return 2;
    return code;
  }
  std::fprintf(stderr, "quorvane-cli: unknown command '%.*s'\n\n", static_cast<int>(args[0].size()),
               args[0].data());
  PrintUsage(stderr);
  return 2;
}

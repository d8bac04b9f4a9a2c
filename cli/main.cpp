// quorvane-cli: the barcode device tool on the command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/regular_file.h"
#include "quorvane/version.h"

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
    {"verify", quorvane::cli::RunVerify, quorvane::cli::PrintVerifyHelp,
     "tell whether the device holds a barcode list, without writing"},
    {"read", quorvane::cli::RunRead, quorvane::cli::PrintReadHelp,
     "read the device's lookup data into a flash dump"},
};

void PrintUsage(std::FILE* to) {
  std::fputs("Usage: quorvane-cli COMMAND [OPTIONS]\n\nCommands:\n", to);
  for (const Command& command : kCommands) {
    std::fprintf(to, "  %-9.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(command.summary.size()), command.summary.data());
  }
  std::fputs(
      "\n'quorvane-cli COMMAND --help' tells more about a command; 'quorvane-cli --version'\n"
      "tells the version.\n",
      to);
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

// Flushes and closes standard output. False, with the system's words in `cause`, when any of
// the command's output was lost on the way (a full disk, a closed pipe).
bool FinishOutput(std::string& cause) {
  int error = std::fflush(stdout) != 0 ? errno : 0;
  const bool lost = std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0 && error == 0) error = errno;
  if (!lost && error == 0) return true;
  cause = error != 0 ? quorvane::SystemText(error) : "a write failed";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that goes away (a pager closed early) must not end a job in the middle of writing
  // the device's flash: the job finishes, and the lost output is told by the exit status.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  if (args[0] == "--version") {
    std::printf("quorvane-cli %s\n", QUORVANE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 2;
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
    if (std::string cause; !FinishOutput(cause)) {
      std::fprintf(stderr,
                   "quorvane-cli: the output could not be written (%s); the command itself ended "
                   "with status %d\n",
                   cause.c_str(), code);
      return 2;
    }
    return code;
  }
  std::fprintf(stderr, "quorvane-cli: unknown command '%.*s'\n\n", static_cast<int>(args[0].size()),
               args[0].data());
  PrintUsage(stderr);
  return 2;
}

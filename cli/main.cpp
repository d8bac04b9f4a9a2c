// quorvane-cli: the barcode device tool on the command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/os.h"
#include "base/regular_file.h"

#include "cli/command.h"
#include "cli/interrupt.h"

namespace {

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
  // The job finishes though its reader goes away; the lost output is told by the exit status.
  quorvane::os::IgnoreBrokenPipe();
  quorvane::cli::CatchInterrupts();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  quorvane::cli::Console console;
  console.language = quorvane::cli::Language::FromEnvironment();
  const quorvane::cli::Outcome outcome = quorvane::cli::RunCommandLine(args, console);
  const int code = quorvane::cli::ExitCode(outcome, quorvane::cli::InterruptSignal());
  if (std::string cause; !FinishOutput(cause)) {
    std::fprintf(stderr,
                 "quorvane-cli: the output could not be written (%s); the command itself ended "
                 "with status %d\n",
                 cause.c_str(), code);
    return 2;
  }
  return code;
}

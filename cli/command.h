// What every command of quorvane-cli shares: its console, how it ends (Outcome, the exit code)
// and the table of commands.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/nodiscard.h"
#include "cli/language.h"
#include "device/hidapi_backend.h"

namespace CLI {
class App;
}  // namespace CLI

namespace quorvane::cli {

// How a command ended; main turns it into the exit code.
// The exit codes are one table for every command (see --help and the man page).
enum class QUORVANE_NODISCARD Outcome {
  kSuccess,          // 0: accepted, done
  kFailure,          // 1: rejected, different, damaged, or the job failed
  kUsage,            // 2: wrong words on the command line
  kIoError,          // 2: a file of the command's own could not be read or written
  kNoDevice,         // 3: no device was worked on: none present, or the named one is not
  kAmbiguousDevice,  // 3: several devices, and the choice did not settle on one
  kNotRecorded,      // 4: the job was done, but its --record line could not be written
  kInterrupted,      // 128 + the signal: a signal stopped the job (main adds the signal)
};

// What a command complained of, as it told it (from any of its threads): under --json, a
// command that ends without a document of its own ends with one that carries them.
class Complaints {
 public:
  void Add(std::string_view text);
  // The first line of each, one a line.
  std::string Joined() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> told_;
};

// Where a command writes: its results and log texts to `out`, its own complaints to `err`
// (through Complain); and the HID services its device work goes through: the system's through
// hidapi unless `backend` names others.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  HidBackend* backend = nullptr;
  int documents = 0;  // JSON documents printed on `out`
  std::shared_ptr<Complaints> complaints = std::make_shared<Complaints>();
  Language language;  // what its texts for people are printed in
};

// Tells `text` on the error stream at once as the program's complaint ("quorvane-cli: TEXT";
// a text of several lines as it is), and keeps it among the console's complaints.
void Complain(Console& console, std::string_view text);

// The exit status of an outcome (for kInterrupted, 128 + `signal`).
int ExitCode(Outcome outcome, int signal = 0);

// The word --json gives an outcome as its "result" where the command has none of its own:
// "ok", "failed", "usage", "io-error", "no-device", "ambiguous-device", "interrupted".
const char* ResultWord(Outcome outcome);

using Args = std::span<const std::string_view>;

// What runs a command once its words are parsed into the options it registered.
using CommandRun = std::function<Outcome(Console&)>;

// A command of the command line. `add` registers its options on its subcommand and returns
// what runs it; `help` prints its usage, the options from what `add` registered.
struct CommandEntry {
  std::string_view name;
  std::string_view summary;
  CommandRun (*add)(CLI::App& command);
  void (*help)(const CLI::App& command, std::FILE* to);
};

CommandRun AddCheck(CLI::App& command);
CommandRun AddBuild(CLI::App& command);
CommandRun AddInspect(CLI::App& command);
CommandRun AddDevices(CLI::App& command);
CommandRun AddLoad(CLI::App& command);
CommandRun AddErase(CLI::App& command);
CommandRun AddVerify(CLI::App& command);
CommandRun AddRead(CLI::App& command);
CommandRun AddWatch(CLI::App& command);
CommandRun AddReport(CLI::App& command);

void PrintCheckHelp(const CLI::App& command, std::FILE* to);
void PrintBuildHelp(const CLI::App& command, std::FILE* to);
void PrintInspectHelp(const CLI::App& command, std::FILE* to);
void PrintDevicesHelp(const CLI::App& command, std::FILE* to);
void PrintLoadHelp(const CLI::App& command, std::FILE* to);
void PrintEraseHelp(const CLI::App& command, std::FILE* to);
void PrintVerifyHelp(const CLI::App& command, std::FILE* to);
void PrintReadHelp(const CLI::App& command, std::FILE* to);
void PrintWatchHelp(const CLI::App& command, std::FILE* to);
void PrintReportHelp(const CLI::App& command, std::FILE* to);

// The exit codes, one table for every command, as --help and each command's help end.
void PrintExitCodes(std::FILE* to);

// After a usage error told on `err`: where to read more, in one line.
void TryHelp(std::FILE* err, std::string_view command);

// A step before a command's work: the command goes on (ok), or it has ended with the outcome
// the error holds (refused, or done in another way, as by the station for several devices).
using GoOn = Result<void, Outcome>;

// The HID services of `console`, or the system's, kept in `own` for the command's run.
HidBackend& BackendOf(Console& console, std::optional<HidapiBackend>& own);

// Parses the words after the program's name and runs the command they name.
Outcome RunCommandLine(Args args, Console& console);

}  // namespace quorvane::cli

#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/nodiscard.h"
#include "device/hidapi_backend.h"

namespace CLI {
class App;
}  // namespace CLI

namespace quorvane::cli {

// How a command ended; main turns it into the exit code.
enum class QUORVANE_NODISCARD Outcome {
  kSuccess,   // accepted, done
  kFailure,   // rejected, damaged, or the job failed
  kUsage,     // wrong words on the command line, or the CLI's own I/O failed
  kNoDevice,  // no device was worked on: none present, or the choice did not settle on one
};

// Where a command writes: its results and log texts to `out`, its own complaints to `err`;
// and the HID services its device work goes through: the system's through hidapi unless
// `backend` names others.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  HidBackend* backend = nullptr;
};

// The exit status of an outcome: 0, 1, 2 or 3.
int ExitCode(Outcome outcome);

using Args = std::span<const std::string_view>;

// What runs a command once its words are parsed into the options it registered.
using CommandRun = std::function<Outcome(Console&)>;

// A command of the command line. `add` registers its options on its subcommand and returns
// what runs it; `help` prints its usage.
struct CommandEntry {
  std::string_view name;
  std::string_view summary;
  CommandRun (*add)(CLI::App& command);
  void (*help)(std::FILE* to);
};

CommandRun AddCheck(CLI::App& command);
CommandRun AddBuild(CLI::App& command);
CommandRun AddInspect(CLI::App& command);
CommandRun AddDevices(CLI::App& command);
CommandRun AddLoad(CLI::App& command);
CommandRun AddErase(CLI::App& command);
CommandRun AddVerify(CLI::App& command);
CommandRun AddRead(CLI::App& command);

void PrintCheckHelp(std::FILE* to);
void PrintBuildHelp(std::FILE* to);
void PrintInspectHelp(std::FILE* to);
void PrintDevicesHelp(std::FILE* to);
void PrintLoadHelp(std::FILE* to);
void PrintEraseHelp(std::FILE* to);
void PrintVerifyHelp(std::FILE* to);
void PrintReadHelp(std::FILE* to);

// The HID services of `console`, or the system's, kept in `own` for the command's run.
HidBackend& BackendOf(Console& console, std::optional<HidapiBackend>& own);

// Parses the words after the program's name and runs the command they name.
Outcome RunCommandLine(Args args, Console& console);

// Prints what `inspect --flash` tells of a flash dump and looks `lookups` up in it. True when
// the data region is intact and every barcode was found.
bool PrintFlashDump(std::FILE* out, const std::string& name, std::span<const std::uint8_t> bytes,
                    const std::vector<std::string>& lookups);

}  // namespace quorvane::cli

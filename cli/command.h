#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace quorvane::cli {

// How a command ended; main turns it into the exit code.
enum class Outcome {
  kSuccess,  // accepted, done
  kFailure,  // rejected, damaged, or the job failed
  kUsage,    // wrong words on the command line, or the CLI's own I/O failed
};

// Where a command writes: its results and log texts to `out`, its own complaints to `err`.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

using Args = std::span<const std::string_view>;

Outcome RunCheck(Args args, Console& console);
Outcome RunBuild(Args args, Console& console);
Outcome RunInspect(Args args, Console& console);
Outcome RunDevices(Args args, Console& console);
Outcome RunLoad(Args args, Console& console);
Outcome RunErase(Args args, Console& console);

void PrintCheckHelp(std::FILE* to);
void PrintBuildHelp(std::FILE* to);
void PrintInspectHelp(std::FILE* to);
void PrintDevicesHelp(std::FILE* to);
void PrintLoadHelp(std::FILE* to);
void PrintEraseHelp(std::FILE* to);

// True when `args` asks for help.
bool WantsHelp(Args args);

}  // namespace quorvane::cli

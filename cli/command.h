#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
Outcome RunVerify(Args args, Console& console);
Outcome RunRead(Args args, Console& console);

void PrintCheckHelp(std::FILE* to);
void PrintBuildHelp(std::FILE* to);
void PrintInspectHelp(std::FILE* to);
void PrintDevicesHelp(std::FILE* to);
void PrintLoadHelp(std::FILE* to);
void PrintEraseHelp(std::FILE* to);
void PrintVerifyHelp(std::FILE* to);
void PrintReadHelp(std::FILE* to);

// Prints what `inspect --flash` tells of a flash dump and looks `lookups` up in it. True when
// the data region is intact and every barcode was found.
bool PrintFlashDump(std::FILE* out, const std::string& name, std::span<const std::uint8_t> bytes,
                    const std::vector<std::string>& lookups);

// True when `args` asks for help.
bool WantsHelp(Args args);

}  // namespace quorvane::cli

// quorvane-cli read: the device's lookup data read back into a flash dump.
#include <vector>

#include "cli/atomic_file.h"
#include "cli/command.h"
#include "cli/console_operator.h"
#include "cli/terminal_text.h"
#include "convert/lookup_image.h"
#include "device/hidapi_backend.h"
#include "workflows/app_state.h"
#include "workflows/read_back.h"
#include "workflows/workflow_messages.h"

namespace quorvane::cli {
namespace {

constexpr std::size_t kFlashSize = 2u << 20;

}  // namespace

void PrintReadHelp(std::FILE* to) {
  std::fputs(
      "Usage: quorvane-cli read -o FILE\n"
      "\n"
      "Brings the device into a state that takes frames and reads its lookup data back, as\n"
      "far as the data's own length fields tell (a blank or damaged region is read for its\n"
      "fixed part only, and said so). Writes it as a flash dump that 'inspect --flash' takes:\n"
      "the data at 0x120000 of a 2 MiB file, 0xFF elsewhere, replaced whole or not at all.\n"
      "Then prints what 'inspect --flash' tells of it.\n"
      "\n"
      "  -o, --output  the flash dump to write\n"
      "\n"
      "Exit status: 0 read and intact, 1 damaged, blank or the job failed, 2 usage error or the\n"
      "dump could not be written.\n",
      to);
}

Outcome RunRead(Args args, Console& console) {
  std::string output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size() && output.empty()) {
      output = args[++i];
    } else if (args[i] != "--") {
      std::fprintf(console.err, "quorvane-cli: read takes only -o FILE\n");
      PrintReadHelp(console.err);
      return Outcome::kUsage;
    }
  }
  if (output.empty()) {
    std::fputs("quorvane-cli: no flash dump given (-o FILE)\n", console.err);
    PrintReadHelp(console.err);
    return Outcome::kUsage;
  }
  const auto target = ResolveOutputFile(output, "");
  if (!target) {
    std::fprintf(console.err, "quorvane-cli: %s\n", ForTerminal(target.error().message).c_str());
    return Outcome::kUsage;
  }

  HidapiBackend backend;
  AppState state(backend);
  ConsoleOperator op(console.out, JobStyle(console.out));
  op.SetLamp(Lamp::Busy);
  LinkSession session{state.link, state.buffers, op};
  const RegionReadOutcome read = ReadDataRegion(session);
  state.link.CloseDeviceHandles();
  if (read.result != ReadBackResult::kRead) {
    op.SetLamp(Lamp::Failure);
    return FinishJob(op, console.out, false);
  }
  if (read.mode == DiscoveryResult::FoundLoader) op.AppendLog(messages::kLeaveLoadingMode);
  if (read.fixed_part_only) {
    op.AppendLog(
        "The region is blank or its index does not tell its length: only its fixed "
        "part was read.");
  }
  std::vector<std::uint8_t> dump(kFlashSize, 0xFF);
  std::copy(read.region.begin(), read.region.end(), dump.begin() + FlashBase);
  if (const Status written = WriteFileAtomically(target.value(), dump); !written) {
    std::fprintf(console.err, "quorvane-cli: %s\n", ForTerminal(written.error().message).c_str());
    return Outcome::kUsage;
  }
  op.Finish();
  const bool intact = PrintFlashDump(console.out, output, dump, {});
  op.SetLamp(intact ? Lamp::Success : Lamp::Failure);
  return FinishJob(op, console.out, intact);
}

}  // namespace quorvane::cli

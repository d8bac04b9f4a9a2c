// Running quorvane-cli's commands: in this process through their console, or as a process,
// the way a person or a script runs it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"

namespace quorvane::testing {

struct CliRun {
  int code = -1;
  std::string out;
};

inline std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline CliRun Shell(std::string command) {
  command += " 2>&1";
  CliRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The commands in this process: what they write and what they complain about, in the order a
// terminal shows it, and the exit status main would give. `backend` stands in for the system's
// HID services.
inline CliRun Cli(const std::vector<std::string>& args, HidBackend* backend = nullptr) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* both = open_memstream(&buffer, &size);
  CliRun run;
  if (both == nullptr) return run;
  cli::Console console{both, both, backend};
  const std::vector<std::string_view> words(args.begin(), args.end());
  run.code = cli::ExitCode(cli::RunCommandLine(words, console));
  std::fclose(both);
  run.out.assign(buffer, size);
  std::free(buffer);
  return run;
}

// quorvane-cli as a process.
inline CliRun CliProcess(const std::vector<std::string>& args) {
  std::string command = Quote(QUORVANE_CLI);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return Shell(command);
}

// The settings of the k-th simulated device (from 1) from the words the stand-in library
// reads: HIDSIM_MODE, HIDSIM_FLASH and HIDSIM_FAULT for the first; HIDSIM_SECOND (its mode),
// HIDSIM_SECOND_FLASH and HIDSIM_SECOND_FAULT, or HIDSIM_2_*, for the second; HIDSIM_k_* for
// the k-th.
inline sim::BusSettings SettingsFromWords(const std::map<std::string, std::string>& env, int k) {
  const auto word = [&](const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  const bool second = k == 2 && env.count("HIDSIM_SECOND") != 0;
  const std::string prefix = k == 1   ? "HIDSIM_"
                             : second ? "HIDSIM_SECOND_"
                                      : "HIDSIM_" + std::to_string(k) + "_";
  sim::BusSettings settings =
      k == 1 ? sim::BusSettings{} : sim::NthDevice(k, sim::Mode::kApplication);
  const std::string mode = second ? word("HIDSIM_SECOND") : word(prefix + "MODE");
  if (!mode.empty()) {
    EXPECT_TRUE(sim::ParseMode(mode, settings.mode)) << mode;
  }
  settings.flash_file = word(prefix + "FLASH");
  EXPECT_TRUE(sim::ParseDeviceWords(word(prefix + "FAULT"), settings));
  return settings;
}

// How many devices the words set up: HIDSIM_DEVICES, or two where HIDSIM_SECOND is given.
inline int DevicesInWords(const std::map<std::string, std::string>& env) {
  const auto it = env.find("HIDSIM_DEVICES");
  if (it != env.end()) return std::stoi(it->second);
  return env.count("HIDSIM_SECOND") != 0 ? 2 : 1;
}

// The commands in this process against simulated devices, set up from the words the stand-in
// library reads. The command must leave no handle open.
inline CliRun DeviceCli(const std::map<std::string, std::string>& env,
                        const std::vector<std::string>& args) {
  std::vector<std::unique_ptr<sim::SimBus>> buses;
  std::vector<sim::SimBus*> pointers;
  for (int k = 1; k <= DevicesInWords(env); ++k) {
    buses.push_back(std::make_unique<sim::SimBus>(SettingsFromWords(env, k)));
    pointers.push_back(buses.back().get());
  }
  sim::SimBackend backend(pointers);
  CliRun run = Cli(args, &backend);
  for (const auto& bus : buses) {
    EXPECT_EQ(bus->open_handles(), 0) << args[0];
  }
  return run;
}

// The real program against the simulated device, through the hidapi it links.
inline CliRun SimulatedCli(const std::map<std::string, std::string>& env,
                           const std::vector<std::string>& args) {
  std::string prefix =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM);
  for (const auto& [name, value] : env) prefix += " " + name + "=" + Quote(value);
  std::string command = prefix + " " + Quote(QUORVANE_CLI);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return Shell(command);
}

}  // namespace quorvane::testing

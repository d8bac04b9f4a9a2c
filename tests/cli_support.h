// Running quorvane-cli's commands: in this process through their console, or as a process,
// the way a person or a script runs it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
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

// The settings of a simulated device from the words the stand-in library reads: HIDSIM_MODE,
// HIDSIM_FLASH and HIDSIM_FAULT, or with `prefix` "HIDSIM_SECOND", those of the second device.
inline sim::BusSettings SettingsFromWords(const std::map<std::string, std::string>& env,
                                          const std::string& prefix) {
  const auto word = [&](const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  const bool second = prefix == "HIDSIM_SECOND";
  sim::BusSettings settings =
      second ? sim::SecondDevice(sim::Mode::kApplication) : sim::BusSettings{};
  const std::string mode = word(second ? prefix : prefix + "_MODE");
  if (mode == "loader") settings.mode = sim::Mode::kLoader;
  if (mode == "direct") settings.mode = sim::Mode::kDirect;
  if (mode == "absent") settings.mode.reset();
  settings.flash_file = word(prefix + "_FLASH");
  EXPECT_TRUE(sim::ParseDeviceWords(word(prefix + "_FAULT"), settings));
  return settings;
}

// The commands in this process against a simulated device (and a second one where
// HIDSIM_SECOND names its mode), set up from the words the stand-in library reads. The command
// must leave no handle open.
inline CliRun DeviceCli(const std::map<std::string, std::string>& env,
                        const std::vector<std::string>& args) {
  sim::SimBus bus(SettingsFromWords(env, "HIDSIM"));
  std::optional<sim::SimBus> second;
  if (env.count("HIDSIM_SECOND")) second.emplace(SettingsFromWords(env, "HIDSIM_SECOND"));
  sim::SimBackend one(bus);
  sim::SimBackend two({&bus, second ? &*second : &bus});
  CliRun run = Cli(args, second ? static_cast<HidBackend*>(&two) : &one);
  EXPECT_EQ(bus.open_handles(), 0) << args[0];
  if (second) {
    EXPECT_EQ(second->open_handles(), 0) << args[0];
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

// Running quorvane-cli's commands: in this process through their console, or as a process,
// the way a person or a script runs it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "sim/device_words.h"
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

// The JSON Lines among what a command wrote (watch, devices --watch).
inline std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("{")) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

// The commands in this process: what they write and what they complain about, in the order a
// terminal shows it, and the exit status main would give. `backend` stands in for the system's
// HID services; `language` is what the environment would have chosen.
inline CliRun Cli(const std::vector<std::string>& args, HidBackend* backend = nullptr,
                  const cli::Language& language = {}) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* both = open_memstream(&buffer, &size);
  CliRun run;
  if (both == nullptr) return run;
  cli::Console console;
  console.out = both;
  console.err = both;
  console.backend = backend;
  console.language = language;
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

// The simulated devices the words describe, read as the stand-in library reads its
// environment (see sim::DevicesFromWords), in this process.
struct DevicesFromWords {
  explicit DevicesFromWords(const std::map<std::string, std::string>& env) {
    std::vector<std::string> complaints;
    const auto word = [&](const std::string& name) {
      const auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    for (sim::BusSettings& settings : sim::DevicesFromWords(word, complaints)) {
      buses.push_back(std::make_unique<sim::SimBus>(std::move(settings)));
      pointers.push_back(buses.back().get());
    }
    EXPECT_EQ(complaints, std::vector<std::string>());
  }

  std::vector<std::unique_ptr<sim::SimBus>> buses;
  std::vector<sim::SimBus*> pointers;
};

// The commands in this process against simulated devices, set up from the words the stand-in
// library reads. The command must leave no handle open.
inline CliRun DeviceCli(const std::map<std::string, std::string>& env,
                        const std::vector<std::string>& args) {
  DevicesFromWords devices(env);
  sim::SimBackend backend(devices.pointers);
  CliRun run = Cli(args, &backend);
  for (const auto& bus : devices.buses) {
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

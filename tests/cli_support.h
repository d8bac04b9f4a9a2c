// Running quorvane-cli as a process, the way a person or a script runs it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

inline CliRun Cli(const std::vector<std::string>& args) {
  std::string command = Quote(QUORVANE_CLI);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return Shell(command);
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

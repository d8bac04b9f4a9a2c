/*
 * Answers for POSIX systems what the program asks of its platform: terminal facts, syncing,
 * signals, process exit, host name and folders. The functions keep no state of their own, but the
 * signal ones change how the whole process reacts. A lookup that finds nothing gives an empty
 * string or nullopt.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/os.h"

namespace quorvane::os {

bool IsTerminal(std::FILE* file) {
  return isatty(fileno(file)) != 0;
}

std::optional<std::size_t> TerminalColumns(std::FILE* file) {
  winsize size{};
  // A terminal may report 0 columns when its size is unknown; that counts as no answer.
  if (ioctl(fileno(file), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return std::nullopt;
}

bool TerminalShowsUtf8() {
  return true;
}

bool DeviceAccessByRules() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

bool SyncToDisk(std::FILE* file) {
  // fsync sees only what the kernel has, so stdio's buffer must go out first.
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

void CatchStopSignals(SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a transfer under way finishes; the job stops after it
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A handler set by sigaction without SA_RESETHAND stays installed.
void CatchAgain(int, SignalHandler) {}

void EndNow(int code) {
  std::fflush(nullptr);
#if defined(__APPLE__)
  std::_Exit(code);  // its C library has no quick_exit; nothing is registered with it anyway
#else
  std::quick_exit(code);
#endif
}

void EndBySignal(int signal) {
  // With the default action back, raise ends the process by the signal itself, and its parent can
  // tell.
  std::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
}

void IgnoreBrokenPipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string UserLocaleName() {
  return {};
}

std::string SystemStateFolder() {
  return "/var/lib/quorvane";
}

bool WritableByOwnerAlone(const std::string& folder) {
  struct stat status {};
  // Mode 0755 passes; 0775 fails on the group's write bit.
  return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string SystemTrustedKeysFolder() {
  return "/etc/quorvane/trusted-keys";
}

std::string UserStateFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return std::string(data) + "/quorvane";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/share/quorvane";
}

}  // namespace quorvane::os

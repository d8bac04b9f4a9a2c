/*
 * Gives the Windows answers to the same platform questions, through the C runtime, the console and
 * the shell. Signal handling takes two steps: CatchStopSignals installs the handler, and
 * CatchAgain has to run after a delivery to keep it installed. Folder paths are built as narrow
 * strings, from the environment or from the shell.
 */
#include <io.h>
#include <windows.h>

// These need windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/os.h"

namespace quorvane::os {

bool IsTerminal(std::FILE* file) {
  return _isatty(_fileno(file)) != 0;
}

std::optional<std::size_t> TerminalColumns(std::FILE* file) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetConsoleScreenBufferInfo(handle, &info)) {
    // Both edges are inclusive: columns 0 to 79 make 80. The visible window is measured, not the
    // wider scroll buffer.
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  }
  return std::nullopt;
}

bool TerminalShowsUtf8() {
  return false;
}

bool DeviceAccessByRules() {
  return false;
}

bool SyncToDisk(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

void CatchStopSignals(SignalHandler handler) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
  std::signal(SIGBREAK, handler);
}

void CatchAgain(int signal, SignalHandler handler) {
  std::signal(signal, handler);  // the handler is reset on each signal there
}

void EndNow(int code) {
  // _Exit need not write out stdio buffers, so all streams are flushed before it.
  std::fflush(nullptr);
  std::_Exit(code);  // its C library has no quick_exit; nothing is registered with it anyway
}

void EndBySignal(int signal) {
  std::_Exit(128 + signal);
}

void IgnoreBrokenPipe() {}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return {};
  // On success size has become the name's length without its terminator.
  return std::string(name, size);
}

std::string UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  std::string ascii;
  // Locale names such as "en-US" are ASCII, so the mask leaves them unchanged.
  for (const wchar_t* c = name; *c != L'\0'; ++c) ascii += static_cast<char>(*c & 0x7F);
  return ascii;
}

std::string SystemStateFolder() {
  const char* data = std::getenv("ProgramData");
  return std::string(data != nullptr ? data : "C:\\ProgramData") + "\\Quorvane";
}

bool WritableByOwnerAlone(const std::string&) {
  return false;
}

std::string SystemTrustedKeysFolder() {
  PWSTR folder = nullptr;
  std::string path = "C:\\ProgramData";
  if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK) {
    // The first call only measures, terminator included: 0 is a failure and 1 an empty path, and
    // both keep the default above.
    const int size = WideCharToMultiByte(CP_ACP, 0, folder, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      path.assign(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(CP_ACP, 0, folder, -1, path.data(), size, nullptr, nullptr);
      // Drops the terminator: "C:\ProgramData" measures 15 and ends up 14 long.
      path.resize(static_cast<std::size_t>(size - 1));
    }
  }
  // Freed on failure too; CoTaskMemFree ignores null.
  CoTaskMemFree(folder);
  return path + "\\Quorvane\\trusted-keys";
}

std::string UserStateFolder() {
  const char* data = std::getenv("LOCALAPPDATA");
  if (data == nullptr || data[0] == '\0') return {};
  return std::string(data) + "\\Quorvane";
}

}  // namespace quorvane::os

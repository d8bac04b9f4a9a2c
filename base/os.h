// What the programs need of the operating system beyond the C++ library: terminals, signals
// and writing through to the disk. One file per system carries it (os_posix.cpp,
// os_windows.cpp); code above base/ has no #ifdef of its own for these.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace quorvane::os {

// Whether `file` is an interactive terminal (or console).
bool IsTerminal(std::FILE* file);

// How many columns the terminal `file` shows; nothing when it is no terminal or will not say.
std::optional<std::size_t> TerminalColumns(std::FILE* file);

// Whether the terminal shows UTF-8. A POSIX terminal does; the Windows console shows the
// program's code page, so text in it goes out unconverted.
bool TerminalShowsUtf8();

// Whether device access is given by rules the administrator installs (udev on Linux), so that
// a device that cannot be opened is worth a word about them.
bool DeviceAccessByRules();

// Flushes `file` and waits until the system has its bytes on the disk.
bool SyncToDisk(std::FILE* file);

// The stop signals a job listens for: SIGINT, SIGTERM and SIGHUP, or SIGBREAK on Windows.
// `handler` is installed for each so that a transfer under way finishes (SA_RESTART).
using SignalHandler = void (*)(int);
void CatchStopSignals(SignalHandler handler);

// Installs `handler` again from within itself where the system resets it on each signal
// (Windows); elsewhere nothing.
void CatchAgain(int signal, SignalHandler handler);

// Ends the process at once with `code`, a job perhaps in the middle of a transfer: nothing is
// waited for or torn down (no destructors, no handlers, no waiting on other threads), only the
// C streams are flushed first.
[[noreturn]] void EndNow(int code);

// Ends the process as if `signal` had not been caught, so that the parent sees what ended it.
[[noreturn]] void EndBySignal(int signal);

// A reader that goes away (a pager closed early) must not end a job in the middle of writing
// the device's flash: writes to a closed pipe fail instead of ending the process.
void IgnoreBrokenPipe();

// The machine's host name; empty when the system will not tell it.
std::string HostName();

// The user's language as the system tells it apart from the environment ("zh-CN" on Windows);
// empty where the environment's locale is the system's word (POSIX).
std::string UserLocaleName();

// Where the station keeps its state for every user of the machine: /var/lib/quorvane, or the
// Quorvane folder under ProgramData on Windows.
std::string SystemStateFolder();

// The folder of the keys the whole machine trusts with barcode lists, which only administrators
// may write: /etc/quorvane/trusted-keys, or the Quorvane folder under ProgramData on Windows
// (found through the system, not through the environment a user may change).
std::string SystemTrustedKeysFolder();

// Whether only the owner of `folder` may write into it. Windows: never told (its access lists
// are not read here).
bool WritableByOwnerAlone(const std::string& folder);

// Where the station keeps its state for this user alone: the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, %LOCALAPPDATA% on Windows), its quorvane folder; empty when
// the system tells none.
std::string UserStateFolder();

}  // namespace quorvane::os

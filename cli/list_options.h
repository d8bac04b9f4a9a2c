// The options the device and list commands share: the list and its checks, the device, the
// trusted keys, JSON and the record; each registered on a command and checked in one place.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regular_file.h"
#include "cli/command.h"
#include "cli/job_record.h"
#include "device/frames.h"
#include "workflows/list_trust.h"

namespace CLI {
class Option;
}  // namespace CLI

namespace quorvane::cli {

// Which device a device job works on, and how it speaks to it.
struct DeviceOptions {
  std::vector<std::string> devices;  // --device PATH|PORT|SERIAL, once or more
  bool all = false;                  // --all: every barcode device present
  std::string query_pattern;  // --query-pattern BYTES; empty: QUORVANE_QUERY_PATTERN or built-in
  bool skip_same = false;     // --skip-same (load): leave a device that holds the list already
  // --skip-recorded (load, verify): leave a device the station's record says holds the list
  bool skip_recorded = false;

  // The one device named; empty: none.
  std::string Single() const { return devices.empty() ? std::string() : devices.front(); }
  // Whether the job runs on several devices at once.
  bool Several() const { return all || devices.size() > 1; }
};

// Which keys a list must be signed by, beyond the machine's own, and where its signature is.
struct TrustOptions {
  std::vector<std::string> keys;  // --trusted-key FILE, once or more
  std::string signature;          // --signature FILE; empty: LIST.minisig
};

// The words shared by the commands that read a barcode list.
struct ListOptions {
  bool any_length = false;         // the 13-digit check is off
  std::vector<std::string> names;  // the words that are not options; one list among them
  std::string list;
  std::string output;        // -o, where the command takes one
  bool json = false;         // --json: one JSON document instead of the texts
  RecordOptions record;      // --record FILE, --station-name, --job, --state-dir
  bool allow_empty = false;  // --allow-empty (load, watch): a list without a barcode is written
  DeviceOptions device;      // --device, --query-pattern
  TrustOptions trust;        // --trusted-key, --signature
};

// The further options a command takes beside the list.
enum ListExtras : unsigned {
  kNoExtras = 0,
  kOutput = 1,
  kJson = 2,
  kRecord = 4,
};

// Registers --trusted-key FILE (once or more) and --signature FILE.
void AddTrustOptions(CLI::App& command, TrustOptions& trust);

// The keys a command's list is checked with: the machine's and those of --trusted-key. A
// command that reads or writes devices (`devices`) requires a signature as soon as there is a
// key; check and build only where --trusted-key was given. None, told on `err`, where a key file
// cannot be read.
std::optional<ListTrust> TakeTrust(const TrustOptions& options, bool devices, Console& console);

// Registers the list, --any-length and the `extras` on `command`.
void AddListOptions(CLI::App& command, ListOptions& options, unsigned extras);

// Registers --allow-empty: a list without a barcode, which empties the device, is loaded all the
// same.
void AddAllowEmptyOption(CLI::App& command, bool& allow_empty);

// Registers --skip-recorded (load, verify): a device the station's own record says holds the
// list, at its seat and with its serial, is left alone.
void AddSkipRecordedOption(CLI::App& command, bool& skip_recorded);

// Registers --json with the usual description; a command that tells more sets its own.
CLI::Option* AddJsonOption(CLI::App& command, bool& json);

// How the help of --device and --all speaks of a device job: "load", "loaded". A job on one
// device only leaves both empty, and gets no --all.
struct DeviceWords {
  std::string_view verb;
  std::string_view done;
};

// Registers --record FILE, --station-name NAME, --job ID and --state-dir DIR; and --device,
// --query-pattern and, for a job on several devices, --all.
void AddRecordOption(CLI::App& command, RecordOptions& record);
void AddDeviceOption(CLI::App& command, DeviceOptions& device, const DeviceWords& words);
void AddQueryPatternOption(CLI::App& command, std::string& query_pattern);

// Whether --device and --all fit together: --all names no device beside it. When they do not,
// says so on `err` with where to read more.
bool DevicesFit(const DeviceOptions& device, Console& console, std::string_view command);

// Reads the query pattern: --query-pattern, else QUORVANE_QUERY_PATTERN, else the built-in one.
// False, with the complaint told on `err`, when it is not four bytes.
bool TakeQueryPattern(const DeviceOptions& device, QueryBytes& pattern, Console& console);

// Takes the one list from the parsed words; with kOutput, -o FILE is required. When the words
// do not fit, says what is wrong and says on `err` where to read more, and returns false.
bool TakeList(ListOptions& options, Console& console, unsigned extras, std::string_view command);

// How a command ends when the list was not taken: a rejected list fails; a path that names no
// readable file (a missing one included) is an I/O error.
Outcome ListRefusal(FileProblem problem);

}  // namespace quorvane::cli

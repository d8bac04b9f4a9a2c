/*
 * Registers the options that commands share and checks what the parser left in their structs. The
 * Add functions bind each option to a field by reference, so the structs must outlive the parse
 * and hold nothing useful before it. TakeList, TakeTrust, TakeQueryPattern and DevicesFit belong
 * after the parse; they tell a problem through Complain and return false or an empty optional, on
 * which the caller has to stop.
 */
#include "cli/list_options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

#include "base/os.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {

// The defaults named in the help are not applied here: an option that is not given leaves its
// field as it was.
void AddRecordOption(CLI::App& command, RecordOptions& record) {
  command
      .add_option("--record", record.file,
                  "append one JSON line per device for the run to FILE as well as to the "
                  "station's own record (an audit trail)")
      ->type_name("FILE");
  command
      .add_option("--station-name", record.station,
                  "the station's name in its records (default: QUORVANE_STATION, else the host "
                  "name)")
      ->type_name("NAME");
  command
      .add_option("--job", record.job,
                  "the campaign the run belongs to, in its records (default: QUORVANE_JOB)")
      ->type_name("ID");
  command
      .add_option("--state-dir", record.state_dir,
                  "where the station keeps its record file and the records' sequence (default: "
                  "QUORVANE_STATE_DIR, else /var/lib/quorvane where writable, else the user's "
                  "data folder)")
      ->type_name("DIR");
}

void AddDeviceOption(CLI::App& command, DeviceOptions& device, const DeviceWords& words) {
  // Empty words change the help only; a repeated --device still fills the vector, so a command for
  // one device has to deal with that itself.
  const std::string several = words.done.empty()
                                  ? std::string()
                                  : ". Given more than once, the devices are " +
                                        std::string(words.done) + " at the same time";
  // Each --device takes one word: the list after it stays the list.
  command
      .add_option("--device", device.devices,
                  "the device to work on, by path, USB port or serial number ('devices' lists "
                  "them); needed when more than one is present" +
                      several)
      ->type_name("DEVICE")
      ->allow_extra_args(false);
  // Without a verb there is no --all, so device.all keeps its false and DevicesFit lets the
  // options through.
  if (!words.verb.empty()) {
    command.add_flag("--all", device.all,
                     std::string(words.verb) + " every barcode device present, at the same time");
  }
  AddQueryPatternOption(command, device.query_pattern);
}

void AddQueryPatternOption(CLI::App& command, std::string& query_pattern) {
  command
      .add_option("--query-pattern", query_pattern,
                  "what a direct device expects in its query (51,56,44,54)")
      ->type_name("BYTES");
}

void AddListOptions(CLI::App& command, ListOptions& options, unsigned extras) {
  command.add_flag("--any-length", options.any_length,
                   "accept barcodes of 1 to 13 bytes (default: exactly 13)");
  // Bound to a vector so that surplus words reach CheckList, which refuses them with a message of
  // its own.
  command.add_option("names", options.names);
  // The extras are bits: kJson | kRecord is 6, which adds --json and the record options but no -o.
  if ((extras & kOutput) != 0) {
    command.add_option("-o,--output", options.output, "the image file to write")
        ->type_name("IMAGE");
  }
  if ((extras & kJson) != 0) AddJsonOption(command, options.json);
  if ((extras & kRecord) != 0) AddRecordOption(command, options.record);
  AddTrustOptions(command, options.trust);
}

void AddTrustOptions(CLI::App& command, TrustOptions& trust) {
  // One file per --trusted-key, so in "--trusted-key a.pub list.txt" the second word is still
  // taken as the list.
  command
      .add_option("--trusted-key", trust.keys,
                  "a minisign public key the list may be signed by, beside the keys in " +
                      os::SystemTrustedKeysFolder() + "; once or more")
      ->type_name("FILE")
      ->allow_extra_args(false);
  command
      .add_option("--signature", trust.signature,
                  "the list's minisign signature (default: the list's name with .minisig)")
      ->type_name("FILE");
}

std::optional<ListTrust> TakeTrust(const TrustOptions& options, bool devices, Console& console) {
  auto keys = ReadTrustedKeys(os::SystemTrustedKeysFolder(), options.keys);
  if (!keys) {
    Complain(console, "cannot read the trusted keys: " + NameForTerminal(keys.error().message));
    // An empty optional means that reading the keys failed. Having no keys at all is not a failure
    // and gives a ListTrust with an empty key set.
    return std::nullopt;
  }
  ListTrust trust;
  trust.keys = std::move(keys).value();
  // Has to follow the move above, since it looks at trust.keys. With one key in the system folder
  // and no --trusted-key, a command on devices requires a signature and one without devices does
  // not; with --trusted-key given, the latter requires it too.
  trust.required = devices ? !trust.keys.empty() : !options.keys.empty();
  trust.signature = options.signature;
  return trust;
}

void AddAllowEmptyOption(CLI::App& command, bool& allow_empty) {
  command.add_flag("--allow-empty", allow_empty,
                   "load a list that holds no barcodes, which empties the device (refused "
                   "without it; erase empties a device too)");
}

void AddSkipRecordedOption(CLI::App& command, bool& skip_recorded) {
  command.add_flag("--skip-recorded", skip_recorded,
                   "leave alone, sending nothing, a device the station's record says holds LIST "
                   "(its last line about the device's seat wrote or verified LIST, with the same "
                   "serial); a device swapped at its seat for another of that serial, or written "
                   "elsewhere, is taken for the one on record");
}

CLI::Option* AddJsonOption(CLI::App& command, bool& json) {
  return command.add_flag("--json", json, "print one JSON document instead of the texts");
}

namespace {

// Only complains about the first thing that does not fit; TakeList adds the pointer to the help,
// so each refusal gets it.
bool CheckList(ListOptions& options, Console& console, unsigned extras) {
  if (options.names.size() > 1) {
    Complain(console, "only one list can be given");
    return false;
  }
  // The test for no words comes first because front() on an empty vector is undefined. A list
  // given as "" counts as not given.
  if (options.names.empty() || options.names.front().empty()) {
    Complain(console, "no barcode list given");
    return false;
  }
  // Set before the check for -o, so options.list may be filled even when the result is false.
  options.list = options.names.front();
  if ((extras & kOutput) != 0 && options.output.empty()) {
    Complain(console, "no image file given (-o IMAGE)");
    return false;
  }
  return true;
}

}  // namespace

bool TakeList(ListOptions& options, Console& console, unsigned extras, std::string_view command) {
  if (CheckList(options, console, extras)) return true;
  TryHelp(console.err, command);
  return false;
}

bool DevicesFit(const DeviceOptions& device, Console& console, std::string_view command) {
  // Only the two together are refused: --all alone, one --device, several of them, or neither all
  // pass.
  if (!device.all || device.devices.empty()) return true;
  Complain(console, "--all takes every device present; name none with --device beside it");
  TryHelp(console.err, command);
  return false;
}

bool TakeQueryPattern(const DeviceOptions& device, QueryBytes& pattern, Console& console) {
  const char* setting = std::getenv("QUORVANE_QUERY_PATTERN");
  // The option wins over the environment, and an empty value counts as not given. The null test is
  // needed because a std::string cannot be made from a null pointer.
  const std::string text = !device.query_pattern.empty() ? device.query_pattern
                           : setting != nullptr          ? setting
                                                         : "";
  // The caller's pattern is left untouched, so it must already hold the built-in bytes.
  if (text.empty()) return true;
  const auto bytes = ParseQueryPattern(text);
  if (!bytes) {
    // Names the source the bad text came from, since a wrong value in the environment stops a
    // command even when no option was given.
    Complain(console,
             "the query pattern '" + NameForTerminal(text) + "' (" +
                 (device.query_pattern.empty() ? "QUORVANE_QUERY_PATTERN" : "--query-pattern") +
                 ") is not four bytes in hex, such as 51,56,44,54");
    return false;
  }
  pattern = *bytes;
  return true;
}

Outcome ListRefusal(FileProblem problem) {
  // With kNone the file itself could be read, so the refusal is about its content and counts as a
  // failed job; any other problem lies with the file and is an I/O error.
  return problem == FileProblem::kNone ? Outcome::kFailure : Outcome::kIoError;
}

}  // namespace quorvane::cli

/*
 * Turns named words into settings for the simulated devices. The first device is always made, so
 * the list is never empty, and the others follow in the order of their numbers. Each starts from
 * defaults that its own words then change; a word that cannot be parsed adds a complaint and does
 * not stop the rest.
 */
#include "sim/device_words.h"

#include <cstdlib>

namespace quorvane::sim {
namespace {

// The k-th device's settings from the words that start with `prefix`.
BusSettings DeviceFromWords(const WordSource& word, int k, const std::string& prefix,
                            std::optional<Mode> mode, std::vector<std::string>& complaints) {
  BusSettings settings = k == 1 ? BusSettings{} : NthDevice(k, mode);  // the first: defaults
  const std::string mode_word = word(prefix + "MODE");
  if (!mode_word.empty() && !ParseMode(mode_word, settings.mode)) {
    complaints.push_back(prefix + "MODE not understood: " + mode_word);
  }
  settings.flash_file = word(prefix + "FLASH");
  settings.trace_file = word(prefix + "TRACE");
  const std::string faults = word(prefix + "FAULT");
  if (!ParseDeviceWords(faults, settings)) {
    complaints.push_back(prefix + "FAULT not understood: " + faults);
  }
  return settings;
}

}  // namespace

std::vector<BusSettings> DevicesFromWords(const WordSource& word,
                                          std::vector<std::string>& complaints) {
  std::vector<BusSettings> devices;
  devices.push_back(DeviceFromWords(word, 1, "HIDSIM_", Mode::kApplication, complaints));
  // atoi gives 0 for an unset or non-numeric word, and the loop below then adds nothing.
  int count = std::atoi(word("HIDSIM_DEVICES").c_str());
  if (count < 0 || count > kMaxDevices) {
    complaints.push_back("HIDSIM_DEVICES is 1 to " + std::to_string(kMaxDevices));
    count = 1;
  }
  if (const std::string second = word("HIDSIM_SECOND"); !second.empty()) {
    std::optional<Mode> mode;
    // "absent" parses but leaves the mode empty, so it is refused here.
    if (!ParseMode(second, mode) || !mode) {
      complaints.push_back("HIDSIM_SECOND not understood: " + second);
    } else {
      devices.push_back(DeviceFromWords(word, 2, "HIDSIM_SECOND_", mode, complaints));
    }
  }
  // The count includes the devices already listed: 3 adds the 2nd and 3rd, or only the 3rd after
  // HIDSIM_SECOND.
  for (int k = static_cast<int>(devices.size()) + 1; k <= count; ++k) {
    devices.push_back(DeviceFromWords(word, k, "HIDSIM_" + std::to_string(k) + "_",
                                      Mode::kApplication, complaints));
  }
  return devices;
}

}  // namespace quorvane::sim

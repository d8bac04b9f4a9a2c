// The hidapi functions over the simulated device, so that the real programs run against it
// with LD_PRELOAD. Settings come from the environment (see README.md beside this file).
#include <hidapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/device_words.h"
#include "sim/sim_bus.h"

using quorvane::sim::BusSettings;
using quorvane::sim::SimBus;

// The type behind hidapi's opaque hid_device. It owns `info`, which hid_close frees, but not the
// bus, which outlives it.
struct hid_device_ {
  SimBus* bus;
  int handle;
  hid_device_info* info;
};

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// The programs keep other programs off a simulated device with lock files in the folder this
// tells them, which they ask for where this library stands in for hidapi. The devices are
// shared between processes only through the first device's flash file: their locks lie beside
// it (.FLASH.locks), and where there is none no other process can reach them (empty: no locks).
extern "C" __attribute__((visibility("default"))) const char* quorvane_hidsim_lock_folder() {
  static const std::string folder = [] {
    const std::string flash = Env("HIDSIM_FLASH");
    const std::size_t slash = flash.rfind('/');
    return flash.empty() ? std::string()
           : slash == std::string::npos
               ? "." + flash + ".locks"
               : flash.substr(0, slash + 1) + "." + flash.substr(slash + 1) + ".locks";
  }();
  return folder.c_str();
}

namespace {

// Held in Buses() while the list is built and the control file applied. The list does not change
// after it is first filled, so callers may walk it without the lock.
std::mutex g_mutex;
// The devices present. They live as long as the process, and so does this list: a global that
// is never destroyed, so that the leak checker still finds them from it at exit.
std::vector<SimBus*>& g_buses = *new std::vector<SimBus*>;

// Runs at exit. The buses are never destroyed, so their destructors save nothing; this saves the
// flash even when the program left handles open, and notes their number in the first device's
// trace.
void ReportOpenHandles() {
  int open = 0;
  for (SimBus* bus : g_buses) {
    open += bus->open_handles();
    bus->SaveFlash();
  }
  const std::string trace = Env("HIDSIM_TRACE");
  if (!trace.empty()) std::ofstream(trace, std::ios::app) << "# open handles: " << open << "\n";
}

// Every device the environment describes (see DevicesFromWords).
void MakeBuses() {
  std::vector<std::string> complaints;
  for (BusSettings& settings : quorvane::sim::DevicesFromWords(Env, complaints)) {
    g_buses.push_back(new SimBus(std::move(settings)));
  }
  // Complaints are only printed: the devices exist already, with whatever settings were
  // understood.
  for (const std::string& complaint : complaints) {
    std::fprintf(stderr, "hidsim: %s\n", complaint.c_str());
  }
}

// HIDSIM_CONTROL names a file of lines "unplug K" and "plug K" (K from 1), read before every
// enumeration and open: the last line for a device decides whether it is plugged in.
std::vector<bool>& g_plugged = *new std::vector<bool>;

// Brings the buses in line with the control file, which is read from the start each time. Only the
// final state counts: if "unplug 1" and "plug 1" are both added between two calls, a plugged
// device sees no change. A missing file changes nothing.
void ApplyControlFile() {
  const std::string file = Env("HIDSIM_CONTROL");
  if (file.empty()) return;
  std::ifstream in(file);
  // -1 stands for a device the file does not name, which is left as it is.
  std::vector<int> wanted(g_buses.size(), -1);
  std::string word;
  int k = 0;
  // Reading ends at the first pair whose second part is not a number.
  while (in >> word >> k) {
    if (k < 1 || k > static_cast<int>(g_buses.size())) continue;
    if (word == "plug") wanted[static_cast<std::size_t>(k - 1)] = 1;
    if (word == "unplug") wanted[static_cast<std::size_t>(k - 1)] = 0;
  }
  for (std::size_t i = 0; i < g_buses.size(); ++i) {
    // Plug() makes old handles stale and gives a new instance number, so it must run only on a
    // change, not at every enumeration.
    if (wanted[i] < 0 || (wanted[i] == 1) == g_plugged[i]) continue;
    g_plugged[i] = wanted[i] == 1;
    if (g_plugged[i]) {
      g_buses[i]->Plug();
    } else {
      g_buses[i]->Unplug();
    }
  }
}

const std::vector<SimBus*>& Buses() {
  std::lock_guard lock(g_mutex);
  // At least one device is always described, so an empty list means that this is the first call,
  // and the exit handler is registered once.
  if (g_buses.empty()) {
    MakeBuses();
    // A device set up as absent starts as unplugged here, so that a "plug" line can bring it in.
    for (SimBus* bus : g_buses) g_plugged.push_back(bus->plugged());
    std::atexit(ReportOpenHandles);
  }
  ApplyControlFile();
  return g_buses;
}

// Returns copies, in device order, so no bus is locked while the caller goes through them.
std::vector<std::pair<SimBus*, SimBus::Collection>> AllCollections() {
  std::vector<std::pair<SimBus*, SimBus::Collection>> all;
  for (SimBus* bus : Buses()) {
    for (auto& c : bus->Enumerate()) all.emplace_back(bus, std::move(c));
  }
  return all;
}

// A UTF-8 text as hidapi hands out names: wide characters (UTF-32 here). A byte that is not
// UTF-8 stands for itself.
wchar_t* Wide(const char* text) {
  const std::size_t n = std::strlen(text);
  // Each step below uses at least one byte and writes one character, so n + 1 places suffice, and
  // the zeroed last one ends the text.
  auto* out = static_cast<wchar_t*>(std::calloc(n + 1, sizeof(wchar_t)));
  std::size_t k = 0;
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow it. A stray continuation byte (0x80 to 0xBF)
    // counts as having none and so stands for itself.
    const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
    // For C3 A9 that is 3, and (3 << 6) | 0x29 gives 0xE9.
    std::uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
    // A sequence cut off by the end of the text is not read past it.
    bool whole = i + more < n;
    for (std::size_t j = 1; whole && j <= more; ++j) {
      const auto next = static_cast<unsigned char>(text[i + j]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Only the lead byte is used up, so the bytes after it are decoded afresh.
    if (!whole) {
      code = lead;
      i += 1;
    } else {
      i += more + 1;
    }
    out[k++] = static_cast<wchar_t>(code);
  }
  return out;
}

// One list node, with its strings from the malloc family because hid_free_enumeration releases
// them with free. The zeroed memory leaves `next` null, which ends the list.
hid_device_info* MakeInfo(const SimBus::Collection& c) {
  auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
  info->path = strdup(c.path.c_str());
  info->vendor_id = c.vendor_id;
  info->product_id = c.product_id;
  info->serial_number = Wide(c.serial.c_str());
  info->release_number = 0x0100;
  info->manufacturer_string = Wide("Quorvane simulator");
  info->product_string = Wide("Barcode device");
  info->usage_page = c.usage_page;
  info->usage = c.usage;
  info->interface_number = 0;
  info->bus_type = HID_API_BUS_USB;
  return info;
}

const wchar_t* kNotConnected = L"The simulated device is not connected";

}  // namespace

extern "C" {

// Sets up the devices early. Enumerating or opening does the same, so a program may skip this
// call.
int HID_API_EXPORT hid_init(void) {
  Buses();
  return 0;
}

// Only saves the flash: devices and open handles stay usable.
int HID_API_EXPORT hid_exit(void) {
  for (SimBus* bus : Buses()) bus->SaveFlash();
  return 0;
}

struct hid_device_info HID_API_EXPORT* hid_enumerate(unsigned short vendor_id,
                                                     unsigned short product_id) {
  hid_device_info* first = nullptr;
  // `tail` points at the link to fill next, which appends in device order without a special case
  // for the first node.
  hid_device_info** tail = &first;
  for (const auto& [bus, c] : AllCollections()) {
    if ((vendor_id != 0 && c.vendor_id != vendor_id) ||
        (product_id != 0 && c.product_id != product_id)) {
      continue;
    }
    *tail = MakeInfo(c);
    tail = &(*tail)->next;
  }
  return first;
}

// Also frees the single node of an open device, and accepts null.
void HID_API_EXPORT hid_free_enumeration(struct hid_device_info* devs) {
  while (devs != nullptr) {
    hid_device_info* next = devs->next;
    std::free(devs->path);
    std::free(devs->serial_number);
    std::free(devs->manufacturer_string);
    std::free(devs->product_string);
    std::free(devs);
    devs = next;
  }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
  const std::string wanted = path == nullptr ? "" : path;
  for (SimBus* bus : Buses()) {
    const int handle = bus->Open(wanted);
    // 0 means that this bus did not open: another path, an absent device or a "noopen" fault.
    if (handle == 0) continue;
    hid_device_info* info = nullptr;
    // The vendor collection describes the handle. If the device has gone since Open, `info` stays
    // null, which the functions that use it allow for.
    for (const auto& c : bus->Enumerate()) {
      if (c.usage_page >= 0xFF00) info = MakeInfo(c);
    }
    return new hid_device_{bus, handle, info};
  }
  return nullptr;
}

// Opens the first match. A product ID of 0 matches any, but the vendor ID must be equal; the
// serial number is not looked at.
HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id,
                                                 unsigned short product_id, const wchar_t*) {
  for (const auto& [bus, c] : AllCollections()) {
    if (c.vendor_id == vendor_id && (product_id == 0 || c.product_id == product_id)) {
      return hid_open_path(c.path.c_str());
    }
  }
  return nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data,
                                          size_t length) {
  return dev == nullptr ? -1 : dev->bus->Write(dev->handle, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data,
                                                 size_t length, int milliseconds) {
  if (dev == nullptr) return -1;
  // A negative timeout means to wait without limit in hidapi; here it becomes one day, 86,400,000
  // ms, which still fits an int.
  return dev->bus->Read(dev->handle, data, length,
                        milliseconds < 0 ? 24 * 3600 * 1000 : milliseconds);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
  return hid_read_timeout(dev, data, length, -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device*, int) {
  return 0;
}

// The simulated descriptors declare no feature items, so feature reports fail in both directions.
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device*, const unsigned char*, size_t) {
  return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device*, unsigned char*, size_t) {
  return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device*, unsigned char*, size_t) {
  return -1;
}

// Closing on the bus also saves the flash. The info from hid_get_device_info dies with the handle.
void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
  if (dev == nullptr) return;
  dev->bus->Close(dev->handle);
  hid_free_enumeration(dev->info);
  delete dev;
}

// `maxlen` counts wide characters with the terminator, and longer text is cut: 8 places turn
// "Barcode device" into "Barcode".
static int CopyString(const wchar_t* from, wchar_t* string, size_t maxlen) {
  if (string == nullptr || maxlen == 0) return -1;
  std::wcsncpy(string, from, maxlen - 1);
  string[maxlen - 1] = L'\0';
  return 0;
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device*, wchar_t* string, size_t maxlen) {
  return CopyString(L"Quorvane simulator", string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device*, wchar_t* string, size_t maxlen) {
  return CopyString(L"Barcode device", string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string,
                                                     size_t maxlen) {
  // The serial is the one noted when the handle was opened.
  if (dev == nullptr || dev->info == nullptr || dev->info->serial_number == nullptr) return -1;
  return CopyString(dev->info->serial_number, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device*, int, wchar_t*, size_t) {
  return -1;
}

// The handle keeps ownership: the caller must not free the result.
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
  return dev == nullptr ? nullptr : dev->info;
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device*) {
  return kNotConnected;
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
  static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR,
                                          HID_API_VERSION_PATCH};
  return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) {
  return HID_API_VERSION_STR;
}

}  // extern "C"

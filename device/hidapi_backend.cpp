#include "device/hidapi_backend.h"

#include <hidapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#ifdef __linux__
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <chrono>
#include <thread>
#endif

#ifdef _WIN32
#include <hidapi_winapi.h>
// clang-format off
#include <windows.h>
extern "C" {  // mingw-w64's HID headers declare C functions without saying so
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

#include <set>

#include "device/report_descriptor.h"
#endif

#include "base/utf8.h"
#include "device/transfer.h"

namespace quorvane {
namespace {

hid_device* Raw(HidDevice* device) {
  return reinterpret_cast<hid_device*>(device);
}

std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "unknown error";
  std::string out;
  for (; *text != L'\0'; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// The system's wide text as UTF-8 (wchar_t holds UTF-32 here, UTF-16 on Windows).
std::string Utf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text != L'\0'; ++text) {
    // A wide character holds a code point or a UTF-16 unit, never a negative number.
    auto code = static_cast<std::uint32_t>(*text);  // NOLINT(bugprone-signed-char-misuse)
    if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(text[1]) - 0xDC00);
      ++text;
    }
    if (code >= 0x110000 || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
    AppendUtf8(out, code);
  }
  return out;
}

// Where a hidraw node's device sits on the bus: its USB port as the kernel names it ("1-1.2")
// and its USB device number, from the nearest USB device above the node in sysfs. Empty and 0
// for any other path.
struct UsbPlace {
  std::string port;
  std::uint32_t devnum = 0;
};

UsbPlace UsbPlaceOf([[maybe_unused]] const std::string& path) {
#ifdef __linux__
  const std::size_t slash = path.rfind('/');
  const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  if (node.rfind("hidraw", 0) != 0 || node.find("..") != std::string::npos) return {};
  std::error_code error;
  std::filesystem::path at =
      std::filesystem::canonical("/sys/class/hidraw/" + node + "/device", error);
  if (error) return {};
  for (; at.has_relative_path() && at != at.parent_path(); at = at.parent_path()) {
    if (std::filesystem::exists(at / "busnum", error) &&
        std::filesystem::exists(at / "devpath", error)) {
      std::uint32_t devnum = 0;
      std::ifstream in(at / "devnum");
      in >> devnum;
      return {at.filename().string(), in ? devnum : 0};
    }
  }
#endif
  return {};
}

// hidapi is set up once for the process and ended with the last backend; its enumeration,
// open and the error it keeps for calls without a device are process-wide in every one of its
// backends, so those calls are made one at a time. Reads and writes on distinct devices run
// side by side.
std::mutex g_hidapi_mutex;
int g_backends = 0;

#ifdef _WIN32
// Windows keeps a collection's descriptor to itself and tells what it parsed of it: its usage,
// its longest reports and, in its value and button caps, the report IDs. Described as a
// descriptor, the rest of the link reads them as it reads a descriptor elsewhere. It matters
// where the handle may carry reports of other collections (wine gives one handle per
// interface): only the vendor collection's report IDs are then taken for its answers.
std::vector<std::uint8_t> DescriptorFromSystem(const std::string& path) {
  const std::wstring wide(path.begin(), path.end());  // interface paths are ASCII
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::vector<std::uint8_t> descriptor;
  PHIDP_PREPARSED_DATA parsed = nullptr;
  HIDP_CAPS caps{};
  if (HidD_GetPreparsedData(handle, &parsed) &&
      HidP_GetCaps(parsed, &caps) == HIDP_STATUS_SUCCESS) {
    const auto ids = [&](HIDP_REPORT_TYPE type, USHORT values, USHORT buttons) {
      std::set<std::uint8_t> found;
      std::vector<HIDP_VALUE_CAPS> value_caps(values);
      if (values > 0 &&
          HidP_GetValueCaps(type, value_caps.data(), &values, parsed) == HIDP_STATUS_SUCCESS) {
        for (USHORT i = 0; i < values; ++i) found.insert(value_caps[i].ReportID);
      }
      std::vector<HIDP_BUTTON_CAPS> button_caps(buttons);
      if (buttons > 0 &&
          HidP_GetButtonCaps(type, button_caps.data(), &buttons, parsed) == HIDP_STATUS_SUCCESS) {
        for (USHORT i = 0; i < buttons; ++i) found.insert(button_caps[i].ReportID);
      }
      return found;
    };
    CollectionReports collection;
    collection.usage_page = caps.UsagePage;
    collection.usage = caps.Usage;
    for (const std::uint8_t id :
         ids(HidP_Input, caps.NumberInputValueCaps, caps.NumberInputButtonCaps)) {
      collection.input[id] = caps.InputReportByteLength;
    }
    for (const std::uint8_t id :
         ids(HidP_Output, caps.NumberOutputValueCaps, caps.NumberOutputButtonCaps)) {
      collection.output[id] = caps.OutputReportByteLength;
    }
    collection.uses_report_ids =
        std::any_of(collection.input.begin(), collection.input.end(),
                    [](const auto& report) { return report.first != 0; }) ||
        std::any_of(collection.output.begin(), collection.output.end(),
                    [](const auto& report) { return report.first != 0; });
    descriptor = DescribeCollection(collection);
  }
  if (parsed != nullptr) HidD_FreePreparsedData(parsed);
  CloseHandle(handle);
  return descriptor;
}
#endif

#ifdef __linux__
// A hidraw node the kernel has just made is root's alone until udev gives it its group or its
// seat's access moments later (seconds on a busy machine): a device that restarted into its
// loader is found in between. Waits for that, up to ten seconds, before the open; a node this
// user will never be let into costs those seconds and is then told as before.
void WaitForUdevAccess(const std::string& path) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
#endif

}  // namespace

HidapiBackend::HidapiBackend() {
#ifdef __linux__
  // The simulator's stand-in library, where it stands in for hidapi, names where the locks of
  // its devices lie: they are no system's nodes.
  using LockFolderOf = const char* (*)();
  if (const auto folder =
          reinterpret_cast<LockFolderOf>(dlsym(RTLD_DEFAULT, "quorvane_hidsim_lock_folder"))) {
    simulated_ = true;
    simulated_locks_ = folder();
  }
#endif
  std::lock_guard lock(g_hidapi_mutex);
  if (g_backends++ == 0) hid_init();
}

HidapiBackend::~HidapiBackend() {
  // A write the link gave up on is still in the system: hidapi stays up until it has ended.
  EndAbandonedWrites();
  std::lock_guard lock(g_hidapi_mutex);
  if (--g_backends == 0) hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackend::Enumerate(std::uint16_t vendor_id) {
  std::lock_guard lock(g_hidapi_mutex);
  std::vector<HidDeviceInfo> found;
  hid_device_info* list = hid_enumerate(vendor_id, 0);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    if (info->vendor_id != vendor_id || info->path == nullptr) continue;
    UsbPlace place = UsbPlaceOf(info->path);
    found.push_back({info->path, info->vendor_id, info->product_id, info->usage_page, info->usage,
                     Utf8(info->serial_number), std::move(place.port), place.devnum});
  }
  hid_free_enumeration(list);
  return found;
}

Result<ProcessLock, LockRefusal> HidapiBackend::LockDevice(const HidDeviceInfo& device,
                                                           [[maybe_unused]] Access access) {
  if (simulated_) return HidBackend::LockDevice(device, access);
#if defined(__linux__)
  // Whoever udev lets at the node may lock it. A node just made (a loader that has just come)
  // is let in moments later; one that has long been there is told at once.
  struct stat node {};
  if (access == Access::kWaitForAccess && ::stat(device.path.c_str(), &node) == 0 &&
      std::time(nullptr) - node.st_ctime < 10) {
    WaitForUdevAccess(device.path);
  }
  return ProcessLock::OnDeviceNode(device.path);
#elif defined(_WIN32)
  return ProcessLock::Named(DeviceSeat(device), {});
#else
  return ProcessLock::NamedInFolder(DeviceSeat(device), "/tmp");
#endif
}

HidDevice* HidapiBackend::Open(const std::string& path) {
#ifdef __linux__
  WaitForUdevAccess(path);
#endif
  std::lock_guard lock(g_hidapi_mutex);
  hid_device* device = hid_open_path(path.c_str());
#if defined(_WIN32) && HID_API_VERSION >= HID_API_MAKE_VERSION(0, 15, 0)
  if (device != nullptr) hid_winapi_set_write_timeout(device, WriteLimitMs);
#endif
  return reinterpret_cast<HidDevice*>(device);
}

int HidapiBackend::Write(HidDevice* device, const std::uint8_t* data, std::size_t length) {
  return hid_write(Raw(device), data, length);
}

int HidapiBackend::Read(HidDevice* device, std::uint8_t* data, std::size_t length, int timeout_ms) {
  return hid_read_timeout(Raw(device), data, length, timeout_ms);
}

void HidapiBackend::Close(HidDevice* device) {
  hid_close(Raw(device));
}

std::string HidapiBackend::LastError(HidDevice* device) {
  std::unique_lock lock(g_hidapi_mutex, std::defer_lock);
  if (device == nullptr) lock.lock();  // the process-wide error of the last open
  return Narrow(hid_error(Raw(device)));
}

std::vector<std::uint8_t> HidapiBackend::ReportDescriptor(const std::string& path) {
  std::vector<std::uint8_t> descriptor;
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 14, 0)
  std::lock_guard lock(g_hidapi_mutex);
  if (hid_device* device = hid_open_path(path.c_str())) {
    descriptor.resize(HID_API_MAX_REPORT_DESCRIPTOR_SIZE);
    const int got = hid_get_report_descriptor(device, descriptor.data(), descriptor.size());
    descriptor.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    hid_close(device);
  }
#elif defined(__linux__)
  // hidraw tells the descriptor in sysfs, readable without access to the device itself.
  const std::size_t slash = path.rfind('/');
  const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  if (node.rfind("hidraw", 0) == 0) {
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    descriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
#elif defined(_WIN32)
  descriptor = DescriptorFromSystem(path);
#else
  (void)path;
#endif
  return descriptor;
}

bool HidapiBackend::WritesMayBlock() const {
#if defined(_WIN32) && HID_API_VERSION >= HID_API_MAKE_VERSION(0, 15, 0)
  return false;  // the write time-out is set on every handle
#else
  return true;
#endif
}

}  // namespace quorvane

#include "device/hidapi_backend.h"

#include <hidapi.h>

#include <cwchar>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <hidapi_winapi.h>
#endif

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

constexpr int kWriteLimitMs = 4000;

}  // namespace

HidapiBackend::HidapiBackend() {
  hid_init();
}

HidapiBackend::~HidapiBackend() {
  hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackend::Enumerate(std::uint16_t vendor_id) {
  std::vector<HidDeviceInfo> found;
  hid_device_info* list = hid_enumerate(vendor_id, 0);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    if (info->vendor_id != vendor_id || info->path == nullptr) continue;
    found.push_back({info->path, info->vendor_id, info->product_id, info->usage_page, info->usage});
  }
  hid_free_enumeration(list);
  return found;
}

HidDevice* HidapiBackend::Open(const std::string& path) {
  hid_device* device = hid_open_path(path.c_str());
#if defined(_WIN32) && HID_API_VERSION >= HID_API_MAKE_VERSION(0, 15, 0)
  if (device != nullptr) hid_winapi_set_write_timeout(device, kWriteLimitMs);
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
  return Narrow(hid_error(Raw(device)));
}

std::vector<std::uint8_t> HidapiBackend::ReportDescriptor(const std::string& path) {
  std::vector<std::uint8_t> descriptor;
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 14, 0)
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
#else
  (void)path;
#endif
  return descriptor;
}

bool HidapiBackend::WritesMayBlock() const {
#if defined(_WIN32) && HID_API_VERSION >= HID_API_MAKE_VERSION(0, 15, 0)
  return false;  // the write time-out is set on every handle
#else
  (void)kWriteLimitMs;
  return true;
#endif
}

}  // namespace quorvane

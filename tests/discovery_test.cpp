#include <gtest/gtest.h>

#include <set>

#include "device/device_link.h"

namespace quorvane {
namespace {

// A system with a fixed list of collections; counts what is open.
class FakeBackend : public HidBackend {
 public:
  explicit FakeBackend(std::vector<HidDeviceInfo> collections)
      : collections_(std::move(collections)) {}
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) override {
    std::vector<HidDeviceInfo> found;
    for (const auto& c : collections_) {
      if (c.vendor_id == vendor_id) found.push_back(c);
    }
    return found;
  }
  HidDevice* Open(const std::string&) override {
    ++open;
    return reinterpret_cast<HidDevice*>(static_cast<std::intptr_t>(next_++));
  }
  int Write(HidDevice*, const std::uint8_t*, std::size_t) override { return -1; }
  int Read(HidDevice*, std::uint8_t*, std::size_t, int) override { return -1; }
  void Close(HidDevice*) override { --open; }
  std::string LastError(HidDevice*) override { return {}; }
  std::vector<std::uint8_t> ReportDescriptor(const std::string&) override { return descriptor; }
  bool WritesMayBlock() const override { return false; }
  int open = 0;
  std::vector<std::uint8_t> descriptor;

 private:
  int next_ = 1;

 public:
  std::vector<HidDeviceInfo> collections_;
};

HidDeviceInfo Keyboard(const char* path, std::uint16_t product) {
  return {path, 0x0581, product, 0x01, 0x06, {}, {}};
}
HidDeviceInfo Mouse(const char* path, std::uint16_t product) {
  return {path, 0x0581, product, 0x01, 0x02, {}, {}};
}
HidDeviceInfo Vendor(const char* path, std::uint16_t product, std::uint16_t vendor = 0x0581) {
  return {path, vendor, product, 0xFF00, 0x01, {}, {}};
}
// A device in a mode, with the serial number and USB port the system tells of it.
HidDeviceInfo Device(const char* path, std::uint16_t product, const char* serial,
                     const char* port) {
  return {path, 0x0581, product, 0xFF00, 0x01, serial, port};
}

struct DiscoveryCase {
  const char* name;
  std::vector<HidDeviceInfo> collections;
  DiscoveryResult result;
  const char* path;  // the DevicePath after a find
};

void PrintTo(const DiscoveryCase& c, std::ostream* os) {
  *os << c.name;
}

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, FindsTheFirstVendorCollection) {
  FakeBackend backend(GetParam().collections);
  DeviceLink link(backend);
  EXPECT_EQ(link.FindDevice(), GetParam().result);
  if (GetParam().result != DiscoveryResult::NotFound) {
    EXPECT_EQ(link.DevicePath, GetParam().path);
  }
  EXPECT_EQ(backend.open, GetParam().result == DiscoveryResult::FoundLoader ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceLink, Discovery,
    ::testing::Values(
        DiscoveryCase{"NoDevice", {}, DiscoveryResult::NotFound, ""},
        DiscoveryCase{"KeyboardBeforeVendor",
                      {Keyboard("/dev/hidraw1", 0x020C), Vendor("/dev/hidraw2", 0x020C)},
                      DiscoveryResult::FoundApplication,
                      "/dev/hidraw2"},
        DiscoveryCase{"OnlyKeyboardAndMouse",
                      {Keyboard("/dev/hidraw1", 0x0110), Mouse("/dev/hidraw1", 0x0110)},
                      DiscoveryResult::NotFound,
                      ""},
        DiscoveryCase{"WrongProductIdIsPassedOver",
                      {Vendor("/dev/hidraw1", 0x0111), Vendor("/dev/hidraw2", 0x0115)},
                      DiscoveryResult::FoundDirect,
                      "/dev/hidraw2"},
        DiscoveryCase{"WrongVendorIsPassedOver",
                      {Vendor("/dev/hidraw1", 0x0110, 0x0582)},
                      DiscoveryResult::NotFound,
                      ""},
        // Windows lists every collection as an interface of its own, each with its own path.
        DiscoveryCase{
            "WindowsCollectionsOnTheirOwnPaths",
            {Keyboard(R"(\\?\hid#vid_0581&pid_0110&mi_00&col01#7&2d1&0&0000#{4d1e55b2})", 0x0110),
             Mouse(R"(\\?\hid#vid_0581&pid_0110&mi_00&col02#7&2d1&0&0001#{4d1e55b2})", 0x0110),
             Vendor(R"(\\?\hid#vid_0581&pid_0110&mi_00&col03#7&2d1&0&0002#{4d1e55b2})", 0x0110)},
            DiscoveryResult::FoundLoader,
            R"(\\?\hid#vid_0581&pid_0110&mi_00&col03#7&2d1&0&0002#{4d1e55b2})"},
        DiscoveryCase{"TwoDevicesTheFirstDecides",
                      {Vendor("/dev/hidraw3", 0x0110), Vendor("/dev/hidraw4", 0x020C)},
                      DiscoveryResult::FoundLoader,
                      "/dev/hidraw3"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DeviceLink, TwoLoaderDiscoveriesKeepOneHandle) {
  FakeBackend backend({Vendor("/dev/hidraw1", 0x0110)});
  DeviceLink link(backend);
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::FoundLoader);
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::FoundLoader);
  EXPECT_EQ(backend.open, 1);
  link.CloseDeviceHandles();
  EXPECT_EQ(backend.open, 0);
  EXPECT_FALSE(link.HoldsLoaderHandle());
}

TEST(DeviceLink, NotFoundEmptiesTheSlots) {
  FakeBackend backend({Vendor("/dev/hidraw1", 0x0110)});
  DeviceLink link(backend);
  ASSERT_EQ(link.FindDevice(), DiscoveryResult::FoundLoader);
  link.TargetVendorId = 0x1234;
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::NotFound);
  EXPECT_EQ(backend.open, 0);
}

// The operator names a device; after its restart into the loader the system lists the devices
// anew, and the link must find the same one again or none at all.
struct ChoiceCase {
  const char* name;
  const char* choice;
  std::vector<HidDeviceInfo> before;  // an application device among others
  std::vector<HidDeviceInfo> after;   // the same devices once it came back as its loader
  const char* path_before;            // nullptr: the choice names none
  const char* path_after;             // nullptr: it is not found again
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoice, FollowsTheNamedDeviceAcrossItsRestart) {
  const ChoiceCase& c = GetParam();
  FakeBackend backend(c.before);
  DeviceLink link(backend);
  link.device_choice = c.choice;
  const DiscoveryResult first = link.FindDevice();
  link.FollowFoundDevice();  // as a job does after its first discovery
  if (c.path_before == nullptr) {
    EXPECT_EQ(first, DiscoveryResult::NotFound);
    return;
  }
  ASSERT_EQ(first, DiscoveryResult::FoundApplication);
  EXPECT_EQ(link.DevicePath, c.path_before);
  EXPECT_EQ(link.present_count, c.before.size());
  backend.collections_ = c.after;
  const DiscoveryResult second = link.FindDevice();
  if (c.path_after == nullptr) {
    EXPECT_EQ(second, DiscoveryResult::NotFound);
  } else {
    EXPECT_EQ(second, DiscoveryResult::FoundLoader);
    EXPECT_EQ(link.DevicePath, c.path_after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DeviceLink, DeviceChoice,
    ::testing::Values(
        ChoiceCase{"ByPathFollowedBySerial",
                   "/dev/hidraw4",
                   {Device("/dev/hidraw3", 0x020C, "A1", "1-1"),
                    Device("/dev/hidraw4", 0x020C, "B2", "1-2")},
                   {Device("/dev/hidraw3", 0x0110, "A1", "1-1"),
                    Device("/dev/hidraw5", 0x0110, "B2", "1-2")},
                   "/dev/hidraw4",
                   "/dev/hidraw5"},
        // The other device came back first and took the old number: the serial decides.
        ChoiceCase{"OldPathTakenByTheOther",
                   "B2",
                   {Device("/dev/hidraw3", 0x020C, "A1", "1-1"),
                    Device("/dev/hidraw4", 0x020C, "B2", "1-2")},
                   {Device("/dev/hidraw4", 0x0110, "A1", "1-1"),
                    Device("/dev/hidraw3", 0x0110, "B2", "1-2")},
                   "/dev/hidraw4",
                   "/dev/hidraw3"},
        ChoiceCase{
            "WithoutSerialFollowedByPort",
            "/dev/hidraw4",
            {Device("/dev/hidraw3", 0x020C, "", "1-1"), Device("/dev/hidraw4", 0x020C, "", "1-2")},
            {Device("/dev/hidraw4", 0x0110, "", "1-1"), Device("/dev/hidraw6", 0x0110, "", "1-2")},
            "/dev/hidraw4",
            "/dev/hidraw6"},
        // Nothing to know it by but a path that is gone: refused rather than guessed.
        ChoiceCase{"NeitherSerialNorPortIsNotGuessed",
                   "/dev/hidraw4",
                   {Device("/dev/hidraw3", 0x020C, "", ""), Device("/dev/hidraw4", 0x020C, "", "")},
                   {Device("/dev/hidraw3", 0x0110, "", ""), Device("/dev/hidraw5", 0x0110, "", "")},
                   "/dev/hidraw4",
                   nullptr},
        ChoiceCase{"UnpluggedDuringItsRestart",
                   "A1",
                   {Device("/dev/hidraw3", 0x020C, "A1", "1-1"),
                    Device("/dev/hidraw4", 0x020C, "B2", "1-2")},
                   {Device("/dev/hidraw4", 0x0110, "B2", "1-2")},
                   "/dev/hidraw3",
                   nullptr},
        // None named: the first found is followed all the same.
        ChoiceCase{"NoneNamedTheFirstIsFollowed",
                   "",
                   {Device("/dev/hidraw3", 0x020C, "A1", "1-1"),
                    Device("/dev/hidraw4", 0x020C, "B2", "1-2")},
                   {Device("/dev/hidraw4", 0x0110, "B2", "1-2"),
                    Device("/dev/hidraw5", 0x0110, "A1", "1-1")},
                   "/dev/hidraw3",
                   "/dev/hidraw5"},
        // Alone and telling nothing to know it by: whatever single device comes back is it.
        ChoiceCase{"AloneWithoutSerialOrPort",
                   "",
                   {Device("/dev/hidraw3", 0x020C, "", "")},
                   {Device("/dev/hidraw5", 0x0110, "", "")},
                   "/dev/hidraw3",
                   "/dev/hidraw5"},
        ChoiceCase{"NamesNoDevice",
                   "C3",
                   {Device("/dev/hidraw3", 0x020C, "A1", "1-1")},
                   {},
                   nullptr,
                   nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quorvane

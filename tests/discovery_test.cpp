/*
 * Checks which HID collection a DeviceLink settles on, and what it holds open afterwards, against
 * listings made up in memory. A test hands its list to FakeBackend, whose Enumerate feeds
 * FindDevice and whose open counter shows what the link kept. The Following suite names a device
 * first, then checks the key by which it would be known again after a restart. The last test
 * leaves the link out and passes a ready list straight to ChooseDevice, with real files on disk
 * for the path comparisons.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>

#include "device/device_link.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

// A system with a fixed list of collections; counts what is open.
class FakeBackend : public HidBackend {
 public:
  explicit FakeBackend(std::vector<HidDeviceInfo> collections)
      : collections_(std::move(collections)) {}
  // Filters by vendor alone. Product and usage are left in, so passing over keyboards or foreign
  // product IDs is the link's own work and is what the tests measure.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) override {
    std::vector<HidDeviceInfo> found;
    for (const auto& c : collections_) {
      if (c.vendor_id == vendor_id) found.push_back(c);
    }
    return found;
  }
  // The path is ignored and opening succeeds. The handle is just a number cast to a pointer, 1 for
  // the first and 2 for the second, so it is not null and differs from earlier ones, but nothing
  // may dereference it.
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
  // Public so that a test can change an entry between two finds, as Following does when its
  // application device turns into a loader at the same path.
  std::vector<HidDeviceInfo> collections_;
};

HidDeviceInfo Keyboard(const char* path, std::uint16_t product) {
  return {path, 0x0581, product, 0x01, 0x06, {}, {}};
}
HidDeviceInfo Mouse(const char* path, std::uint16_t product) {
  return {path, 0x0581, product, 0x01, 0x02, {}, {}};
}
// Page 0xFF00 lies in the vendor-defined range of HID usages, the kind of collection FindDevice
// looks for. The vendor ID can be replaced to build a device that Enumerate filters out.
HidDeviceInfo Vendor(const char* path, std::uint16_t product, std::uint16_t vendor = 0x0581) {
  return {path, vendor, product, 0xFF00, 0x01, {}, {}};
}
// A device in a mode, with the serial number and USB port the system tells of it.
HidDeviceInfo Device(const char* path, std::uint16_t product, const char* serial,
                     const char* port) {
  return {path, 0x0581, product, 0xFF00, 0x01, serial, port};
}

struct DiscoveryCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique in the suite and made
  // of letters, digits and underscores.
  const char* name;
  std::vector<HidDeviceInfo> collections;
  DiscoveryResult result;
  const char* path;  // the DevicePath after a find
};

using testing::PrintTo;

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, FindsTheFirstVendorCollection) {
  FakeBackend backend(GetParam().collections);
  DeviceLink link(backend);
  EXPECT_EQ(link.FindDevice(), GetParam().result);
  if (GetParam().result != DiscoveryResult::NotFound) {
    EXPECT_EQ(link.discovered().DevicePath, GetParam().path);
  }
  // Of the devices found, only a loader is held open after the call. An application or direct
  // device leaves no handle behind.
  EXPECT_EQ(backend.open, GetParam().result == DiscoveryResult::FoundLoader ? 1 : 0);
}

// The rows pin the product IDs: 0x020C is the application, 0x0110 the loader and 0x0115 the direct
// mode, while 0x0111 is passed over even with a vendor collection. A known product ID is not
// enough either: a keyboard and a mouse of 0x0110 give NotFound. In WrongProductIdIsPassedOver the
// search goes on past hidraw1 and reports hidraw2; in TwoDevicesTheFirstDecides the loader on
// hidraw3 is reported although an application follows.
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
  // A second find must not add a handle. A count of one allows for keeping the first handle or for
  // replacing it, as long as the old one is closed.
  EXPECT_EQ(backend.open, 1);
  link.CloseDeviceHandles();
  EXPECT_EQ(backend.open, 0);
  EXPECT_FALSE(link.HoldsLoaderHandle());
}

TEST(DeviceLink, NotFoundEmptiesTheSlots) {
  FakeBackend backend({Vendor("/dev/hidraw1", 0x0110)});
  DeviceLink link(backend);
  ASSERT_EQ(link.FindDevice(), DiscoveryResult::FoundLoader);
  // Changing the wanted vendor makes Enumerate return an empty list, as if the device had been
  // unplugged while the link still held its loader handle. The failed find has to give that handle
  // up.
  link.TargetVendorId = 0x1234;
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::NotFound);
  EXPECT_EQ(backend.open, 0);
}

// The operator names a device (or none): the link finds it, tells what would know it again
// after a restart, and keeps to that very entry, which a restart ends.
struct FollowCase {
  const char* name;
  const char* choice;
  std::vector<HidDeviceInfo> before;  // an application device among others, or alone
  const char* path_before;            // nullptr: the choice names none
  // Not looked at when path_before is nullptr, since the test returns before it asks for a key.
  FollowKey key;
};

class Following : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Following, FindsTheNamedDeviceAndKeepsToThatEntry) {
  const FollowCase& c = GetParam();
  FakeBackend backend(c.before);
  DeviceLink link(backend);
  link.device_choice = c.choice;
  const DiscoveryResult first = link.FindDevice();
  if (c.path_before == nullptr) {
    EXPECT_EQ(first, DiscoveryResult::NotFound);
    return;
  }
  ASSERT_EQ(first, DiscoveryResult::FoundApplication);
  EXPECT_EQ(link.discovered().DevicePath, c.path_before);
  // Each device of the case is expected in present, the ones not chosen too, because FollowKeyFor
  // has to compare the chosen one with its neighbours.
  ASSERT_EQ(link.discovered().present.size(), c.before.size());
  const auto& present = link.discovered().present;
  const auto found = std::find_if(present.begin(), present.end(), [&](const PresentDevice& d) {
    return d.info.path == c.path_before;
  });
  EXPECT_EQ(FollowKeyFor(present, *found), c.key);
  link.FollowAsFound();
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::FoundApplication);
  // The same path as its loader is another entry: where the restart went is for the listings
  // to tell (FindRestarted), not a guess.
  for (HidDeviceInfo& info : backend.collections_) {
    // Changes the fake's own list through the reference, so the next Enumerate shows the path with
    // the loader's product ID.
    if (info.path == c.path_before) info.product_id = 0x0110;
  }
  EXPECT_EQ(link.FindDevice(), DiscoveryResult::NotFound);
}

constexpr std::uint16_t kApp = 0x020C;
constexpr std::uint16_t kLoader = 0x0110;

// A port wins over a serial: hidraw4 with serial B2 and port 1-2 gives kPort, though B2 is unique
// as well. In NoPortUniqueSerial the same B2 gives kSerial, and two devices sharing 0001 give
// kIndistinct. A device on its own gets kFirstLoader even with the serial A1.
INSTANTIATE_TEST_SUITE_P(
    DeviceLink, Following,
    ::testing::Values(
        FollowCase{
            "ByPathFollowedByPort",
            "/dev/hidraw4",
            {Device("/dev/hidraw3", kApp, "A1", "1-1"), Device("/dev/hidraw4", kApp, "B2", "1-2")},
            "/dev/hidraw4",
            FollowKey::kPort},
        // Named by its serial.
        FollowCase{
            "NamedBySerial",
            "B2",
            {Device("/dev/hidraw3", kApp, "A1", "1-1"), Device("/dev/hidraw4", kApp, "B2", "1-2")},
            "/dev/hidraw4",
            FollowKey::kPort},
        // Cheap devices share one serial: the port tells them apart.
        FollowCase{"SameSerialOtherPort",
                   "/dev/hidraw3",
                   {Device("/dev/hidraw3", kApp, "0001", "1-1"),
                    Device("/dev/hidraw4", kLoader, "0001", "1-2")},
                   "/dev/hidraw3",
                   FollowKey::kPort},
        FollowCase{"NoPortUniqueSerial",
                   "/dev/hidraw4",
                   {Device("/dev/hidraw3", kApp, "A1", ""), Device("/dev/hidraw4", kApp, "B2", "")},
                   "/dev/hidraw4",
                   FollowKey::kSerial},
        // Nothing to know it by: a job alone refuses to restart it.
        FollowCase{
            "NoPortSameSerialIndistinct",
            "/dev/hidraw4",
            {Device("/dev/hidraw3", kApp, "0001", ""), Device("/dev/hidraw4", kApp, "0001", "")},
            "/dev/hidraw4",
            FollowKey::kIndistinct},
        FollowCase{"NeitherSerialNorPortIndistinct",
                   "/dev/hidraw4",
                   {Device("/dev/hidraw3", kApp, "", ""), Device("/dev/hidraw4", kApp, "", "")},
                   "/dev/hidraw4",
                   FollowKey::kIndistinct},
        // None named: the first found is followed all the same.
        FollowCase{
            "NoneNamedTheFirstIsFollowed",
            "",
            {Device("/dev/hidraw3", kApp, "A1", "1-1"), Device("/dev/hidraw4", kApp, "B2", "1-2")},
            "/dev/hidraw3",
            FollowKey::kPort},
        // Alone, without a port: the loader that appears once it left is it.
        FollowCase{"Alone",
                   "",
                   {Device("/dev/hidraw3", kApp, "A1", "")},
                   "/dev/hidraw3",
                   FollowKey::kFirstLoader},
        FollowCase{"NamesNoDevice",
                   "C3",
                   {Device("/dev/hidraw3", kApp, "A1", "1-1")},
                   nullptr,
                   FollowKey::kPath}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

#ifndef _WIN32  // symbolic links and device nodes as paths: a POSIX system's
// What a name given with --device stands for among the devices present.
TEST(DeviceLink, ChooseDeviceByPathPortOrUniqueSerial) {
  const testing::TempDir temp;
  const std::filesystem::path dir = temp.File("");
  const std::string node = (dir / "hidraw0").string();
  std::ofstream(node).put('\0');
  std::filesystem::create_symlink(node, dir / "scanner");
  const std::vector<PresentDevice> present = {
      {Device(node.c_str(), kApp, "0001", ""), DiscoveryResult::FoundApplication},
      {Device("/dev/hidraw7", kLoader, "0001", "3-1.4"), DiscoveryResult::FoundLoader},
      {Device("/dev/hidraw8", kApp, "C3", ""), DiscoveryResult::FoundApplication}};
  struct Row {
    std::string name;
    DeviceChoice::Kind kind;
    std::string path;
  };
  // The first four names spell one file in different ways, directly, through a dot, through sub/..
  // and through the symbolic link, and each must lead to the entry listed under node, so comparing
  // the strings alone would not do. Serial 0001 belongs to two devices and is therefore ambiguous.
  const Row rows[] = {
      {node, DeviceChoice::Kind::kFound, node},
      {(dir / "." / "hidraw0").string(), DeviceChoice::Kind::kFound, node},
      {(dir / "sub" / ".." / "hidraw0").string(), DeviceChoice::Kind::kFound, node},
      {(dir / "scanner").string(), DeviceChoice::Kind::kFound, node},
      {"3-1.4", DeviceChoice::Kind::kFound, "/dev/hidraw7"},
      {"C3", DeviceChoice::Kind::kFound, "/dev/hidraw8"},
      {"0001", DeviceChoice::Kind::kAmbiguous, ""},
      {"0002", DeviceChoice::Kind::kNone, ""},
      {"", DeviceChoice::Kind::kNone, ""},
  };
  // Needed before the loop: on a POSIX system sub/.. resolves only if sub exists.
  std::filesystem::create_directories(dir / "sub");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DeviceChoice choice = ChooseDevice(present, row.name);
    EXPECT_EQ(choice.kind, row.kind);
    if (row.kind == DeviceChoice::Kind::kFound) {
      ASSERT_NE(choice.device, nullptr);
      EXPECT_EQ(choice.device->info.path, row.path);
    }
  }
}
#endif

}  // namespace
}  // namespace quorvane

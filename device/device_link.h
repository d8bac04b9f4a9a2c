// The device link: which barcode devices are present, which one a job takes, and how it is
// followed across its restart into the loader.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/nodiscard.h"
#include "device/device_handle.h"
#include "device/frames.h"
#include "device/hid_backend.h"

namespace quorvane {

inline constexpr std::uint16_t DeviceVendorId = 0x0581;
inline constexpr std::uint16_t LoaderProductId = 0x0110;
inline constexpr std::uint16_t ApplicationProductId = 0x020C;
inline constexpr std::uint16_t DirectProductId = 0x0115;

enum class DiscoveryResult : std::uint8_t {
  FoundLoader = 0,
  NotFound = 1,
  FoundApplication = 2,
  FoundDirect = 3,
};

// The report lengths of the vendor collection, the report ID byte included, and the IDs its
// input reports come under. Taken from its report descriptor; where none can be had, one
// full report each way with answers under ReportId.
struct DeviceCaps {
  std::size_t output_report_length = 0;
  std::size_t input_report_length = 0;
  std::vector<std::uint8_t> input_report_ids;  // empty: the device uses no report IDs
  bool from_descriptor = false;

  // Whether an input report whose first byte is `id` belongs to the vendor collection.
  bool IsVendorInput(std::uint8_t id) const;
};

// The caps of the collection with this usage in a report descriptor; the fallback when the
// descriptor is empty, malformed or has no such collection.
DeviceCaps CapsFromDescriptor(std::span<const std::uint8_t> descriptor, std::uint16_t usage_page,
                              std::uint16_t usage);

// What a device is known by: its path, and where the system tells them, its serial number and
// the USB port it sits on.
struct DeviceIdentity {
  std::string path;
  std::string serial;  // empty: the device tells none
  std::string port;    // empty: the system does not tell it

  // "/dev/hidraw3 (serial A1B2, USB port 1-1.2)", what the system tells of it.
  std::string Describe() const;
};

// What a device's report descriptor told of its collections.
enum class DescriptorState : std::uint8_t {
  kRead,                // read: the vendor collection is the one it names
  kNotReadable,         // the system does not tell it: the collections as the system lists them
  kMalformed,           // it could not be taken apart: the collections as the system lists them
  kNoReportCollection,  // only mouse or keyboard collections, or none with input and output
};

// One barcode device present: its vendor collection (usage_page and usage in `info` are that
// collection's) and the mode it is in.
struct PresentDevice {
  HidDeviceInfo info;
  DiscoveryResult mode = DiscoveryResult::NotFound;
  DescriptorState descriptor = DescriptorState::kNotReadable;

  DeviceIdentity identity() const { return {info.path, info.serial, info.port}; }
};

// The barcode devices present with this vendor id, one per path, in the system's order; other
// product ids are passed over. Where the report descriptor can be read, it decides: the vendor
// collection is the first top-level collection that is neither mouse nor keyboard and has
// both input and output reports, and a path without one is passed over (listed, as
// kNoReportCollection, only with `with_unusable`). Where it cannot, the first collection the
// system lists that is neither mouse nor keyboard.
std::vector<PresentDevice> ListDevices(HidBackend& backend, std::uint16_t vendor_id,
                                       bool with_unusable = false);

// Which present device a name given by the operator stands for.
struct DeviceChoice {
  enum class QUORVANE_NODISCARD Kind {
    kFound,      // `device` is the one
    kNone,       // no present device has that path, USB port or serial number
    kAmbiguous,  // several present devices carry that serial number (or port)
  };
  Kind kind = Kind::kNone;
  const PresentDevice* device = nullptr;
};

// The present device that `name` names: a path (symbolic links and "." or ".." resolved), a USB
// port as the system tells it ("1-1.2"), or a serial number that only one present device
// carries.
DeviceChoice ChooseDevice(const std::vector<PresentDevice>& present, const std::string& name);

// What tells a device apart from the others present, should it restart into its loader (where
// its path may change). A job alone refuses to restart a kIndistinct one.
enum class FollowKey : std::uint8_t {
  kPort,         // the USB port: it stays when the device restarts and no two devices share one
  kSerial,       // the serial number, which no other present device carries
  kFirstLoader,  // it was the only barcode device present: the first loader that appears is it
  kPath,         // nothing else tells it apart, and it needs no restart: it stays where it is
  kIndistinct,   // it must restart, and nothing tells it apart from the other devices present
};

// What tells `device`, one of `present`, apart.
FollowKey FollowKeyFor(const std::vector<PresentDevice>& present, const PresentDevice& device);

// A device's name for a person among `present`: its USB port where the system tells one no
// other device has, else such a serial number, else its path.
std::string ShortName(const PresentDevice& device, const std::vector<PresentDevice>& present);

// Whether two listings show the same appearance of a device: its path, product id (so its
// mode), USB port and instance. A device that restarts or is plugged in again is a new entry
// even where it comes back under the same path.
bool SameEntry(const PresentDevice& a, const PresentDevice& b);
// Whether `listing` shows this very entry (SameEntry).
bool Lists(const std::vector<PresentDevice>& listing, const PresentDevice& device);

struct StationSeat;  // a job's place among a station's jobs (workflows/device_roster.h)

// What the link knows of the device between calls: the vendor collection last found and the
// handle that a discovery of the loader keeps open.
class DeviceLink {
 public:
  explicit DeviceLink(HidBackend& backend) : backend_(&backend) {}

  HidBackend& backend() const { return *backend_; }

  // Looks through the present collections for the device's vendor collection and tells its
  // mode. The first vendor collection of a matching device decides; with device_choice set,
  // only the device it names; once FollowAsFound was called, only the entry followed.
  DiscoveryResult FindDevice();

  // Closes the handle a discovery keeps open.
  void CloseDeviceHandles();

  // Lets the next discovery look afresh; the device the operator named still counts.
  void ForgetFoundDevice() { followed_.reset(); }
  // Keeps the discoveries that follow to the device the last one found, as that very entry
  // (SameEntry): once it leaves, they find nothing.
  void FollowAsFound();
  // Takes `device`, one of `present`, as found, and keeps to it as FollowAsFound does.
  DiscoveryResult TakeDevice(const PresentDevice& device, std::vector<PresentDevice> present);

  // What the job set: whose devices to look for, how long to wait, what a direct device expects,
  // which device it wants.
  std::uint16_t TargetVendorId = DeviceVendorId;
  TransferLimits limits;
  // The four bytes a direct device expects in its query (the built-in ones unless set).
  QueryBytes query_pattern = QueryPattern();
  // How the job's first discovery went: whether it reached a device at all, for the tools that
  // tell a device not reached apart from a job that failed on it. kKeptElsewhere: the device
  // found could not be kept from other programs, and nothing was sent to it.
  enum class Reach : std::uint8_t { kNotTried, kNoDevice, kIndistinct, kKeptElsewhere, kReached };
  Reach reach = Reach::kNotTried;
  // The device the operator named (see ChooseDevice); empty: the first one present.
  std::string device_choice;
  // Where discoveries list the devices; unset: the system's listing, each time. A station's
  // jobs all look at its one listing.
  std::function<std::vector<PresentDevice>()> listing;
  // Set for a station's job: the station decides which device is the job's across its restart
  // (workflows/device_roster.h). Unset: a link no station set up, which takes only a device
  // that needs no restart.
  StationSeat* seat = nullptr;
  // What the last discovery found: only discovery writes it.
  struct Discovery {
    std::string DevicePath;
    DeviceCaps caps;
    DiscoveryResult last_found = DiscoveryResult::NotFound;
    std::vector<PresentDevice> present;  // the barcode devices it saw
    DeviceIdentity identity;             // the one it took
  };
  const Discovery& discovered() const { return found_; }
  // For a link whose device was found elsewhere: the path its transfers open.
  void AssumePath(std::string path) { found_.DevicePath = std::move(path); }

  // Whether a discovery of the loader still holds its handle.
  bool HoldsLoaderHandle() const { return LoaderHandle.valid(); }

 private:
  HidBackend* backend_;
  Discovery found_;
  DeviceHandle LoaderHandle;
  // The device a job keeps to: discoveries look for this very entry alone.
  struct Followed {
    PresentDevice entry;
  };
  std::optional<Followed> followed_;

  // The present entry the last discovery found; nullptr when it found none.
  const PresentDevice* FoundEntry() const;
  // Takes `device` as what a discovery found.
  void Found(const PresentDevice& device);
};

// The mode a product id stands for; NotFound for any other id.
DiscoveryResult ModeOfProduct(std::uint16_t product_id);

// Generic Desktop mouse and keyboard collections, which discovery passes over.
bool IsMouseOrKeyboard(std::uint16_t usage_page, std::uint16_t usage);
bool IsMouseOrKeyboard(const HidDeviceInfo& info);

}  // namespace quorvane

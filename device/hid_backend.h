// The HID services the device link needs, kept narrow: the system's through hidapi, or a
// simulated device's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/process_lock.h"

namespace quorvane {

// One top-level collection of a present HID interface, as the system lists it.
struct HidDeviceInfo {
  std::string path;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::string serial;  // the USB serial number in UTF-8; empty when the device tells none
  std::string port;    // the USB port the device sits on ("1-1.2"); empty where not told
  // Which time the device was enumerated, where the system tells it (the USB device number on
  // Linux, new at every plug-in and restart); 0 where not told. A path alone says little:
  // hidraw hands a freed node to the next device that comes.
  std::uint32_t instance = 0;
};

// A device's seat across the machine: its USB port where told, else its path (the system keeps
// it for the device while it stays plugged in); a serial number may be shared by several.
std::string DeviceSeat(const HidDeviceInfo& device);

struct HidDevice;   // an open device, owned by the backend
class Appearances;  // device/appearances.h

// The HID services the device link needs, kept narrow so that a simulated device can stand
// in for the system's. The real one calls hidapi.
class HidBackend {
 public:
  // A backend that goes away waits for the writes the link gave up on (see EndAbandonedWrites).
  HidBackend();
  virtual ~HidBackend();

  // The collections of the present interfaces with this vendor id, in the system's order.
  virtual std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendor_id) = 0;
  // The same, each entry with its instance: the system's, else the appearance the listings
  // tell (see Appearances). One listing at a time; every listing of the program goes through
  // here, so that each one counts.
  std::vector<HidDeviceInfo> List(std::uint16_t vendor_id);
  // Opens a path for reading and writing; nullptr when it cannot be opened.
  virtual HidDevice* Open(const std::string& path) = 0;
  // Sends one output report; its first byte is the report ID. The bytes written, or -1.
  virtual int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) = 0;
  // Waits up to timeout_ms for one input report. The bytes read, 0 when none came, or -1.
  virtual int Read(HidDevice* device, std::uint8_t* data, std::size_t length, int timeout_ms) = 0;
  virtual void Close(HidDevice* device) = 0;
  // What went wrong last, in the system's words.
  virtual std::string LastError(HidDevice* device) = 0;
  // The report descriptor of the interface at `path`, where the system tells it; empty when it
  // cannot be had.
  virtual std::vector<std::uint8_t> ReportDescriptor(const std::string& path) = 0;
  // True when a write can block past its time limit inside the system, so the link must bound
  // it itself.
  virtual bool WritesMayBlock() const = 0;
  // The time the devices behind it run by, which every wait for them goes by.
  virtual Clock& clock() { return SystemClock(); }
  // Keeps every other program off `device` until the lock is let go: here a lock file named by
  // its seat (DeviceSeat) in DeviceLockFolder(), or a lock that holds nothing where that is
  // empty; the system's backend locks the device itself. Refused where another program holds
  // it, or where it cannot be taken at all: a job then sends nothing.
  // kWaitForAccess: a device node just made may be let in moments later (a loader that has
  // just come); kNow: a look that must not wait.
  enum class Access : std::uint8_t { kWaitForAccess, kNow };
  virtual Result<ProcessLock, LockRefusal> LockDevice(const HidDeviceInfo& device,
                                                      Access access = Access::kWaitForAccess);
  // The folder of such lock files; empty where no other program can reach these devices.
  virtual std::string DeviceLockFolder() const { return {}; }

  // A write the link stopped waiting for, still held by the system: its thread closes the
  // device once the system lets go, then calls AbandonedWriteEnded. The backend keeps it, so
  // that the thread is done before the backend's services are.
  void AdoptAbandonedWrite(std::thread thread);
  void AbandonedWriteEnded();
  // Keeps `lock` (a device's, see LockDevice) while any such write is still held by the system,
  // and lets go of it once none is: the write may yet reach the device, so no other program may
  // have it meanwhile.
  void KeepWhileWritesPending(ProcessLock lock);
  // How long a backend that goes away waits for such writes before it leaves them be.
  static constexpr std::chrono::milliseconds kAbandonedWriteWait{10000};

 protected:
  // Waits (up to kAbandonedWriteWait) for the abandoned writes to end. A backend whose services
  // end with it (hid_exit) calls this first in its destructor.
  void EndAbandonedWrites();

 private:
  std::mutex abandoned_mutex_;
  std::condition_variable abandoned_ended_;
  std::vector<std::thread> abandoned_;
  int abandoned_running_ = 0;
  std::vector<ProcessLock> kept_locks_;  // let go of once no abandoned write is running

  std::mutex listing_mutex_;
  std::unique_ptr<Appearances> appearances_;
};

}  // namespace quorvane

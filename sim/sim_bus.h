// One simulated device on its bus: how it is listed, its restarts and plugging, and the faults
// it can be given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/firmware_model.h"

namespace quorvane::sim {

// Faults to inject, by the number of the report from the host (counted from 1).
struct Faults {
  std::set<long> no_reply;  // no answer to this report
  std::set<long> stall;     // this write does not complete until the stall time has passed
  std::set<long> refuse;    // this write fails at once
  std::set<long> corrupt;   // one data byte of the answer to this report is changed
  std::set<long> unplug;    // the device vanishes at this report
  std::set<long> no_open;   // the N-th open of the device fails (counted from 1)
};

// Reads the HIDSIM_FAULT list ("noreply@3,stay,answer=0"); false on a word it does not know.
bool ParseFaults(const std::string& text, Faults& faults, bool& stay,
                 std::optional<std::uint8_t>& answer);

struct BusSettings;
// The same list with the words that shape the device as well ("keyboard", "reportid=K",
// "reportlen=N", "serial=S", "loaderserial=S", "port=P", "windows", "linger", "relist"); false
// on a word it does not know.
bool ParseDeviceWords(const std::string& text, BusSettings& settings);

struct BusSettings {
  std::optional<Mode> mode = Mode::kApplication;  // nothing: no device present
  Faults faults;
  bool stay = false;
  std::optional<std::uint8_t> answer;
  std::optional<QueryBytes> query_pattern;  // what a direct device expects; nothing: built-in
  std::string flash_file;  // where the flash is kept between runs; empty: memory only
  std::string trace_file;  // where every report is appended; empty: no trace
  std::chrono::milliseconds stall_time{5000};   // how long a stalled write blocks
  std::chrono::milliseconds restart_time{300};  // how long the switch to the loader takes
  std::chrono::microseconds reply_delay{0};     // when an answer becomes available
  bool keyboard_reports = false;             // the keyboard's reports arrive on the same handle too
  std::uint8_t input_report_id = 0xBA;       // the vendor collection's answers come under this ID
  std::size_t report_length = 64;            // vendor reports each way, the ID byte included
  std::string path = "/dev/hidraw-sim0";     // where the system lists the device
  std::string serial = "SIM0001";            // its USB serial number; empty: it tells none
  std::optional<std::string> loader_serial;  // what its loader tells instead; nothing: the same
  std::string port = "1-1";                  // the USB port it sits on; empty: not told
  bool renumber = false;  // it comes back from its restart under another path, as hidraw may
  // Listed as Windows lists a HID interface: a path made from vendor, product id and the
  // device's instance (its serial), so that it changes with the mode; no USB port told.
  bool windows_paths = false;
  // How the listings show the device between the start of its restart and its loader, as
  // Windows' may: not at all (as hidraw), its application entry still listed, or that entry
  // listed once more after a listing that missed it.
  enum class WhileRestarting : std::uint8_t { kGone, kLingers, kListedAgain };
  WhileRestarting while_restarting = WhileRestarting::kGone;
  // The time the device runs by (and whoever talks to it): the system's when none is given.
  Clock* clock = nullptr;
};

// The k-th device (k from 1) as the stand-in library sets it up: /dev/hidraw-sim(k-1), serial
// SIM000k, USB port 1-k, in `mode`.
BusSettings NthDevice(int k, std::optional<Mode> mode);
inline constexpr int kMaxDevices = 16;

// Reads a mode word: "application", "loader", "direct", or "absent" (nothing); false on any
// other word.
bool ParseMode(const std::string& word, std::optional<Mode>& mode);

// One simulated device on a simulated bus, seen through calls shaped like the HID services':
// enumeration, open, write, read with a time limit, close. Thread-safe.
class SimBus {
 public:
  explicit SimBus(BusSettings settings);
  ~SimBus();

  struct Collection {
    std::string path;
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    std::uint16_t usage_page;
    std::uint16_t usage;
    std::string serial;
    std::string port;
    std::uint32_t instance;  // new each time the device appears, as a USB device number is
  };
  std::vector<Collection> Enumerate();

  // A handle number, or 0 when the path names no present device.
  int Open(const std::string& path);
  int Write(int handle, const std::uint8_t* data, std::size_t length);
  int Read(int handle, std::uint8_t* data, std::size_t length, int timeout_ms);
  void Close(int handle);

  // The report descriptor the device's interface tells.
  std::vector<std::uint8_t> ReportDescriptor() const;

  int open_handles();
  long reports_from_host();
  std::vector<Report> host_reports();  // every report from the host, in order
  // The length of every write, and how many carried anything but zeros past byte 63.
  std::vector<std::size_t> write_lengths();
  long nonzero_tails();
  std::vector<std::uint8_t> flash();
  void SaveFlash();

  // Where the device is listed now: its path changes across a restart with `renumber`.
  std::string path();

  // Pulls the device out: its handles fail from now on. Plugging it in again brings it back in
  // the mode it was set up with (application when it was set up absent), with its flash.
  void Unplug();
  void Plug();
  bool plugged();

  static const char* kPath;  // the path a device is listed under by default

  Clock& clock() { return clock_; }

 private:
  struct Handle {
    std::deque<std::pair<std::chrono::steady_clock::time_point, Report>> replies;
    long generation = 0;  // the device's life this handle belongs to
    // When the device this handle was opened on went away: reads fail from then on, once what
    // it had sent is read.
    std::optional<std::chrono::steady_clock::time_point> gone_at;
  };

  bool PresentLocked();
  // Whether a listing now shows the application entry of a device gone for its restart (see
  // BusSettings::while_restarting); counts the listing.
  bool ListedWhileRestartingLocked();
  std::string PathLocked() const;
  const std::string& SerialLocked() const;  // what it tells in the mode it is in
  void TraceLocked(char direction, const Report& report);
  // Tells the reads waiting on the device that something changed.
  void ChangedLocked();

  BusSettings settings_;
  Clock& clock_;
  std::unique_ptr<FirmwareModel> model_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long changes_ = 0;
  std::map<int, Handle> handles_;
  int next_handle_ = 1;
  long reports_ = 0;
  long opens_ = 0;
  std::vector<Report> history_;
  std::vector<std::size_t> lengths_;
  long nonzero_tails_ = 0;
  long generation_ = 0;
  long restarts_ = 0;             // times the device came back as its loader
  long listings_while_gone_ = 0;  // since the restart under way took it off the bus
  std::uint32_t instance_ = 0;
  bool unplugged_ = false;
  std::optional<std::chrono::steady_clock::time_point> vanish_at_;
  std::optional<std::chrono::steady_clock::time_point> appear_at_;
};

}  // namespace quorvane::sim

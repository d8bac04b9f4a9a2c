/*
 * Reads device descriptions from words into settings, and plays one simulated HID device behind a
 * bus of handles. Write passes a report to the firmware model and queues the answer on the writing
 * handle with the time it falls due; Read waits for that time, so no thread runs behind the bus. A
 * restart into the loader works the same way: Write notes when the device goes and returns, and
 * PresentLocked completes the change when it is next asked. Bus state is guarded by mutex_, and
 * methods ending in Locked expect it to be held already. Changed flash reaches its file on Close,
 * SaveFlash or destruction.
 */
#include "sim/sim_bus.h"

#include "sim/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorvane::sim {
namespace {

// The whole text must be one decimal number: "12" passes, while "", "12x" and "-1" fail. `value`
// may be overwritten even on failure.
bool ParseNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0' && value >= 0;
}

}  // namespace

const char* SimBus::kPath = "/dev/hidraw-sim0";

// Takes words such as "stay,answer=3,refuse@2". It stops at the first bad word and returns false,
// leaving what earlier words set in place.
bool ParseFaults(const std::string& text, Faults& faults, bool& stay,
                 std::optional<std::uint8_t>& answer) {
  std::stringstream words(text);
  std::string word;
  while (std::getline(words, word, ',')) {
    // ParseDeviceWords passes an empty word on as a lone comma, so empties have to be passed over
    // here.
    if (word.empty()) continue;
    if (word == "stay") {
      stay = true;
      continue;
    }
    long n = 0;
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    if (word.rfind("answer=", 0) == 0) {
      if (!ParseNumber(word.substr(7), n) || n > 255) return false;
      answer = static_cast<std::uint8_t>(n);
      continue;
    }
    // For "refuse@3" the kind is "refuse" and the number 3. Several faults of one kind need one
    // word each, as in "refuse@3,refuse@5".
    const std::size_t at = word.find('@');
    if (at == std::string::npos || !ParseNumber(word.substr(at + 1), n)) return false;
    const std::string kind = word.substr(0, at);
    if (kind == "noreply") {
      faults.no_reply.insert(n);
    } else if (kind == "stall") {
      faults.stall.insert(n);
    } else if (kind == "refuse") {
      faults.refuse.insert(n);
    } else if (kind == "corrupt") {
      faults.corrupt.insert(n);
    } else if (kind == "unplug") {
      faults.unplug.insert(n);
    } else if (kind == "noopen") {
      // This number counts opens; those of the other kinds count reports written. Both counts
      // start from 1, so a fault at 0 never fires.
      faults.no_open.insert(n);
    } else {
      return false;
    }
  }
  return true;
}

// Words are applied from left to right, so a later one wins. A word unknown here is tried as a
// fault only after the rest have been applied, so a false result can leave settings partly
// changed.
bool ParseDeviceWords(const std::string& text, BusSettings& settings) {
  std::stringstream words(text);
  std::string word;
  std::string faults;
  while (std::getline(words, word, ',')) {
    long n = 0;
    if (word == "keyboard") {
      settings.keyboard_reports = true;
    } else if (word == "noserial") {
      settings.serial.clear();
    } else if (word.rfind("serial=", 0) == 0) {
      settings.serial = word.substr(7);
    } else if (word.rfind("loaderserial=", 0) == 0) {
      settings.loader_serial = word.substr(13);
    } else if (word.rfind("delay=", 0) == 0) {
      if (!ParseNumber(word.substr(6), n) || n > 10000) return false;
      settings.reply_delay = std::chrono::milliseconds(n);
    } else if (word.rfind("pattern=", 0) == 0) {
      // Four hex bytes joined by '-' here, since ',' separates the words: pattern=12-34-56-78.
      std::string bytes = word.substr(8);
      std::replace(bytes.begin(), bytes.end(), '-', ' ');
      settings.query_pattern = ParseQueryPattern(bytes);
      if (!settings.query_pattern) return false;
    } else if (word.rfind("path=", 0) == 0) {
      settings.path = word.substr(5);
    } else if (word.rfind("port=", 0) == 0) {
      settings.port = word.substr(5);
    } else if (word == "renumber") {
      settings.renumber = true;
    } else if (word == "linger") {
      settings.while_restarting = BusSettings::WhileRestarting::kLingers;
    } else if (word == "relist") {
      settings.while_restarting = BusSettings::WhileRestarting::kListedAgain;
    } else if (word == "windows") {
      settings.windows_paths = true;
      // An empty port makes Enumerate tell instance 0. A "port=" word after "windows" sets the
      // port again.
      settings.port.clear();
    } else if (word.rfind("reportid=", 0) == 0) {
      if (!ParseNumber(word.substr(9), n) || n < 1 || n > 255) return false;
      settings.input_report_id = static_cast<std::uint8_t>(n);
    } else if (word.rfind("reportlen=", 0) == 0) {
      // An answer holds 64 bytes, hence the lower bound; Read fills anything longer with zeros.
      if (!ParseNumber(word.substr(10), n) || n < 64 || n > 1024) return false;
      settings.report_length = static_cast<std::size_t>(n);
    } else {
      faults += word + ",";
    }
  }
  return ParseFaults(faults, settings.faults, settings.stay, settings.answer);
}

// Names are derived from k, counted from 1: k = 2 gives path /dev/hidraw-sim1, serial SIM0002 and
// port 1-2. The path's number is one lower so that the first device gets sim0.
BusSettings NthDevice(int k, std::optional<Mode> mode) {
  BusSettings settings;
  settings.mode = mode;
  settings.path = "/dev/hidraw-sim" + std::to_string(k - 1);
  char serial[16];
  std::snprintf(serial, sizeof serial, "SIM%04d", k);
  settings.serial = serial;
  settings.port = "1-" + std::to_string(k);
  return settings;
}

bool ParseMode(const std::string& word, std::optional<Mode>& mode) {
  if (word == "application") {
    mode = Mode::kApplication;
  } else if (word == "loader") {
    mode = Mode::kLoader;
  } else if (word == "direct") {
    mode = Mode::kDirect;
  } else if (word == "absent") {
    // An absent device is a valid choice told by an empty mode; a word not understood returns
    // false and leaves `mode` as it was.
    mode.reset();
  } else {
    return false;
  }
  return true;
}

namespace {

// Every appearance of any simulated device gets a number of its own, as the USB devices on a
// bus do.
std::uint32_t NextInstance() {
  // Atomic because buses share this counter while each has a mutex of its own. Numbers start at 1,
  // which leaves 0 free to mean that no instance is told.
  static std::atomic<std::uint32_t> last{0};
  return ++last;
}

}  // namespace

SimBus::SimBus(BusSettings settings)
    : settings_(std::move(settings)),
      clock_(settings_.clock != nullptr ? *settings_.clock : SystemClock()),
      instance_(NextInstance()) {
  // A device without a mode still gets a model, so that model_ can be used everywhere;
  // PresentLocked keeps such a device hidden until Plug gives it a mode.
  model_ = std::make_unique<FirmwareModel>(settings_.mode.value_or(Mode::kApplication));
  model_->stay = settings_.stay;
  if (settings_.answer) model_->direct_answer = *settings_.answer;
  if (settings_.query_pattern) model_->query_pattern = *settings_.query_pattern;
  if (!settings_.flash_file.empty()) {
    std::ifstream in(settings_.flash_file, std::ios::binary);
    if (in) {
      // A file shorter than the flash fills only the beginning; the remaining bytes keep the
      // erased value 0xFF.
      in.read(reinterpret_cast<char*>(model_->flash().data()), FlashSize);
    } else {
      std::ofstream out(settings_.flash_file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(model_->flash().data()), FlashSize);
    }
  }
}

SimBus::~SimBus() {
  SaveFlash();
}

// More than a query: the first call at or after appear_at_ turns the application into the loader.
// With a restart time of 500 ms, a device told to restart at 0 is present until 20 ms, gone until
// 500 ms, then present as the loader. Callers must ask this before they read the mode, path or
// serial, which may change here.
bool SimBus::PresentLocked() {
  if (!settings_.mode || unplugged_) return false;
  const auto now = clock_.Now();
  if (appear_at_ && now >= *appear_at_) {
    // The application has restarted into its loader.
    model_->set_mode(Mode::kLoader);
    ++restarts_;
    instance_ = NextInstance();
    // Left set, this past time would make the line below report the returned device as gone.
    vanish_at_.reset();
    appear_at_.reset();
  }
  return !(vanish_at_ && now >= *vanish_at_);
}

bool SimBus::ListedWhileRestartingLocked() {
  // Gone from the bus and not pulled out: a restart under way.
  if (unplugged_ || !appear_at_) return false;
  // Enumerate comes here only once PresentLocked has said no, so only listings made during the gap
  // are counted. With kListedAgain the first finds nothing, the second finds the device and the
  // third nothing again.
  ++listings_while_gone_;
  switch (settings_.while_restarting) {
    case BusSettings::WhileRestarting::kGone:
      return false;
    case BusSettings::WhileRestarting::kLingers:
      return true;
    case BusSettings::WhileRestarting::kListedAgain:
      return listings_while_gone_ == 2;
  }
  return false;
}

// An entry listed during a restart cannot be opened, since Open goes by PresentLocked alone.
std::vector<SimBus::Collection> SimBus::Enumerate() {
  std::lock_guard lock(mutex_);
  // Listed while gone, its entry is the application's it was, under the instance it had.
  if (!PresentLocked() && !ListedWhileRestartingLocked()) return {};
  const std::uint16_t product = ProductIdOf(model_->mode());
  // Like hidraw, one path carries every collection; the keyboard's is listed first.
  const std::string at = PathLocked();
  const std::string& serial = SerialLocked();
  // A system that tells no USB port (Windows, the stand-in library under hidapi) tells no
  // instance either: which appearance an entry is, is the listing's to work out.
  const std::uint32_t instance = settings_.port.empty() ? 0 : instance_;
  return {{at, 0x0581, product, 0x0001, 0x0006, serial, settings_.port, instance},
          {at, 0x0581, product, 0xFF00, 0x0001, serial, settings_.port, instance}};
}

// A loader serial that is set but empty still counts: the loader then shows no serial.
const std::string& SimBus::SerialLocked() const {
  return model_->mode() == Mode::kLoader && settings_.loader_serial ? *settings_.loader_serial
                                                                    : settings_.serial;
}

std::string SimBus::PathLocked() const {
  if (settings_.windows_paths) {
    // \\?\hid#vid_0581&pid_020c#SIM0001&0#{...}: the product id of the mode it is in, then
    // the instance, its serial and its number among the simulated devices (two may share one
    // serial); the interface class of HID devices last.
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_0581&pid_%04x", ProductIdOf(model_->mode()));
    const std::string& serial = SerialLocked();
    // Takes the digits that end the path: "/dev/hidraw-sim3" gives "3", and a path without final
    // digits gives an empty text.
    const std::string number =
        settings_.path.substr(settings_.path.find_last_not_of("0123456789") + 1);
    return "\\\\?\\hid#" + std::string(ids) + "#" + (serial.empty() ? "0" : serial) + "&" + number +
           "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  }
  // hidraw hands the next free number to a device that comes back while its old node is held.
  return settings_.renumber && restarts_ > 0 ? settings_.path + "-" + std::to_string(restarts_)
                                             : settings_.path;
}

std::string SimBus::path() {
  std::lock_guard lock(mutex_);
  return PathLocked();
}

void SimBus::Unplug() {
  std::lock_guard lock(mutex_);
  unplugged_ = true;
  ++generation_;
  // Handles stay in the map until they are closed. The time noted here makes their reads fail even
  // after Plug has cleared unplugged_, while the new generation does the same for their writes.
  for (auto& [number, handle] : handles_) handle.gone_at = clock_.Now();
  ChangedLocked();
}

void SimBus::Plug() {
  std::lock_guard lock(mutex_);
  if (!settings_.mode) settings_.mode = Mode::kApplication;
  // Starts again in the configured mode, so a device that had become its loader returns as the
  // application if that is what the settings say. Clearing both times below cancels a restart
  // still under way.
  model_->PowerUp(*settings_.mode);
  unplugged_ = false;
  vanish_at_.reset();
  appear_at_.reset();
  ++generation_;
  instance_ = NextInstance();
}

// Also false during the gap of a restart, not just after Unplug.
bool SimBus::plugged() {
  std::lock_guard lock(mutex_);
  return PresentLocked();
}

std::vector<std::uint8_t> SimBus::ReportDescriptor() const {
  return MakeReportDescriptor(settings_.input_report_id, 0xBA, settings_.report_length);
}

// Returns 0 when the open fails, which callers take as no handle. Presence is checked before the
// path because that check can complete a restart and so change the path.
int SimBus::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!PresentLocked() || path != PathLocked()) return 0;
  // Only attempts on a present device with the right path are counted: noopen@1 fails the first of
  // these and lets the second through.
  if (settings_.faults.no_open.count(++opens_)) return 0;
  const int handle = next_handle_++;
  handles_[handle].generation = generation_;
  return handle;
}

// Returns the full length when the report is taken and -1 when it is not. A refused or stalled
// report is still numbered, traced and kept in the history, but never reaches the firmware.
int SimBus::Write(int handle, const std::uint8_t* data, std::size_t length) {
  std::unique_lock lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.generation != generation_ || !PresentLocked()) return -1;
  const long number = ++reports_;
  Report frame{};
  std::copy_n(data, std::min(length, frame.size()), frame.begin());
  TraceLocked('>', frame);
  history_.push_back(frame);
  lengths_.push_back(length);
  // Looks only at bytes past the 64 the model sees; for a shorter write the range is empty. A
  // report counts once, however many such bytes it has.
  if (std::any_of(data + std::min(length, frame.size()), data + length,
                  [](std::uint8_t byte) { return byte != 0; })) {
    ++nonzero_tails_;
  }
  const Faults& faults = settings_.faults;
  if (faults.unplug.count(number)) {
    unplugged_ = true;
    ChangedLocked();
    return -1;
  }
  if (faults.refuse.count(number)) return -1;
  if (faults.stall.count(number)) {
    // The system holds the write, then gives up on it, as hidraw does.
    lock.unlock();
    clock_.SleepFor(settings_.stall_time);
    return -1;
  }
  // The firmware acts before the two answer faults below apply, so a lost or corrupted answer does
  // not undo a change to the flash.
  Report reply = model_->Handle(frame);
  if (model_->loader_requested()) {
    model_->clear_loader_request();
    // The answer still goes out; then the device drops off the bus and comes back as its loader.
    const auto now = clock_.Now();
    vanish_at_ = now + std::chrono::milliseconds(20);
    appear_at_ = now + settings_.restart_time;
    listings_while_gone_ = 0;
    // Cuts off writes through all other open handles at once.
    ++generation_;
    // This handle may still read what was sent; then its reads fail, as a closed node's do.
    it->second.generation = generation_;
    it->second.gone_at = vanish_at_;
  }
  // The host sees a successful write and then waits in vain for an answer.
  if (faults.no_reply.count(number)) return static_cast<int>(length);
  if (faults.corrupt.count(number)) reply[4] ^= 0x01;
  reply[0] = settings_.input_report_id;
  if (settings_.keyboard_reports) {
    // A key pressed and released between the answers, under the keyboard's report ID.
    Report key{};
    key[0] = 0x01;
    key[3] = 0x04;
    it->second.replies.emplace_back(clock_.Now(), key);
    key[3] = 0x00;
    it->second.replies.emplace_back(clock_.Now(), key);
  }
  TraceLocked('<', reply);
  // The key reports above are due at once and stand ahead in the queue, so a reader meets both
  // before this answer.
  it->second.replies.emplace_back(clock_.Now() + settings_.reply_delay, reply);
  ChangedLocked();
  return static_cast<int>(length);
}

// Returns the bytes read, 0 when the time runs out, or -1 when the handle is unknown or its device
// is gone.
int SimBus::Read(int handle, std::uint8_t* data, std::size_t length, int timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto deadline = clock_.Now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looked up anew on each turn, because the lock is released while waiting and Close may have
    // erased the handle meanwhile.
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return -1;
    auto& replies = it->second.replies;
    const auto now = clock_.Now();
    // Comes before the checks for a missing device, so an answer already due is still delivered
    // after an unplug.
    if (!replies.empty() && replies.front().first <= now) {
      const Report reply = replies.front().second;
      replies.pop_front();
      // A keyboard report is 9 bytes; the vendor collection's are report_length long.
      const std::size_t size = reply[0] == 0x01 ? 9 : settings_.report_length;
      // A buffer smaller than the report gets its beginning and the rest is lost, as the report
      // has left the queue. With 1024 bytes asked and a report length of 1024, 64 come from the
      // answer and 960 are zeros.
      const std::size_t n = std::min(length, size);
      std::fill_n(data, n, std::uint8_t{0});
      std::copy_n(reply.begin(), std::min(n, reply.size()), data);
      return static_cast<int>(n);
    }
    if (unplugged_) return -1;
    const auto& gone_at = it->second.gone_at;
    // A queued answer outlasts the restart's start: due at 50 ms on a handle gone at 20 ms, it is
    // still handed over, and only the next read fails.
    if (replies.empty() && gone_at && now >= *gone_at) return -1;
    if (now >= deadline) return 0;
    auto wake = deadline;
    if (replies.empty() && gone_at) wake = std::min(wake, *gone_at);
    if (!replies.empty()) wake = std::min(wake, replies.front().first);
    if (!clock_.Real()) {
      // Remembering the count lets the wait end on any change, whatever it was; the loop then
      // judges the new state.
      const long seen = changes_;
      (void)clock_.WaitUntil(lock, changed_, wake, [&] { return changes_ != seen; });
      continue;
    }
    if (wake - now < std::chrono::microseconds(300)) {
      // An answer due any moment arrives on time: a sleeping wait would oversleep it.
      lock.unlock();
      while (clock_.Now() < wake) std::this_thread::yield();
      lock.lock();
      continue;
    }
    // Wakes early on purpose: for an answer due in 5 ms it sleeps about 4.8 ms, and the branch
    // above covers the rest. A wake for any other reason just goes round the loop.
    changed_.wait_until(lock, wake - std::chrono::microseconds(200));
  }
}

void SimBus::ChangedLocked() {
  // Raised before the notification, since a waiting Read compares this count to tell whether
  // something happened.
  ++changes_;
  clock_.NotifyAll(changed_);
}

void SimBus::Close(int handle) {
  {
    std::lock_guard lock(mutex_);
    // The inner block ends the lock here because SaveFlash takes the same mutex itself.
    handles_.erase(handle);
  }
  SaveFlash();
}

int SimBus::open_handles() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

// Includes reports that a fault refused or stalled, but not writes turned away for a dead handle.
long SimBus::reports_from_host() {
  std::lock_guard lock(mutex_);
  return reports_;
}

std::vector<Report> SimBus::host_reports() {
  std::lock_guard lock(mutex_);
  return history_;
}

std::vector<std::size_t> SimBus::write_lengths() {
  std::lock_guard lock(mutex_);
  return lengths_;
}

long SimBus::nonzero_tails() {
  std::lock_guard lock(mutex_);
  return nonzero_tails_;
}

std::vector<std::uint8_t> SimBus::flash() {
  std::lock_guard lock(mutex_);
  return model_->flash();
}

void SimBus::SaveFlash() {
  std::lock_guard lock(mutex_);
  // An unchanged flash is not written, so a device that was only read leaves the file as it is.
  if (settings_.flash_file.empty() || !model_->dirty()) return;
  std::ofstream out(settings_.flash_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(model_->flash().data()), FlashSize);
  model_->clear_dirty();
}

void SimBus::TraceLocked(char direction, const Report& report) {
  if (settings_.trace_file.empty()) return;
  static const char* kHex = "0123456789abcdef";
  std::string line(1, direction);
  line += ' ';
  for (const std::uint8_t byte : report) {
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
  }
  line += '\n';
  // Opened and closed for each line, so the trace can be followed while the device runs. If the
  // file cannot be opened, the line is dropped and the report goes on as usual.
  if (std::FILE* file = std::fopen(settings_.trace_file.c_str(), "a")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

}  // namespace quorvane::sim

// The device side of the rig: a USB HID gadget (configfs, on dummy_hcd) answered with the
// firmware model. The kernel's usbhid sees it as a real device, so the host's programs meet
// hidraw, re-enumeration and writes the kernel holds.
//
//   quorvane-rig-device descriptor INPUT_ID LENGTH [mouse|mouse-keyboard|vendor-first]
//                                                       the report descriptor, to stdout: a
//                                                       keyboard, or a mouse, before the vendor
//                                                       collection; or mouse and keyboard only;
//                                                       or the vendor collection before a
//                                                       keyboard
//   quorvane-rig-device run MODE FLASH [OPTIONS]        answer /dev/hidg0 until SIGTERM
//
// Options of run:
//   --answer-id N      answers come under report ID N (the descriptor must say so)
//   --length N         vendor reports are N bytes, the ID byte included
//   --keyboard         keyboard reports (ID 1) before and after every answer
//   --silent-restart   the second text command is not answered: the device restarts at once
//   --stay             the text commands are answered, but the device never restarts
//   --noreply-from N   no answer from the N-th report on
//   --stall-after N    after the N-th report, reading stops: answers to the next frames of
//                      the download (foretold from --image) go out unasked until the gadget's
//                      receive queue is full, so the host's next write stalls in the kernel
//   --image FILE       the lookup image the host loads (for --stall-after)
//   --unplug-at N      the gadget is unbound at the N-th report and stays away
//   --gadget NAME      the configfs gadget (default g1), its node (--hidg, default /dev/hidg0)
//   --hidg PATH        and the controller it binds to (--udc, default dummy_udc.0): several
//   --udc NAME         gadgets on several controllers run side by side
//   --loader-serial S  the serial number the loader tells after the restart
//
// SIGTERM writes the flash to FLASH and a summary line to stderr: the reports served, those
// whose bytes were not as the host must send them (report ID, length, zeros past 63), and the
// sector erases (a device loaded once by one job erases each of its sectors once).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/descriptor.h"
#include "sim/firmware_model.h"

namespace {

using quorvane::sim::FirmwareModel;
using quorvane::sim::Mode;
using quorvane::sim::Report;

constexpr const char* kGadgets = "/sys/kernel/config/usb_gadget/";
constexpr std::uint32_t kFlashBase = 0x120000;
constexpr std::size_t kImageHeader = 36;

volatile sig_atomic_t g_stop = 0;
void OnTerm(int) {
  g_stop = 1;
}

struct Options {
  Mode mode = Mode::kApplication;
  std::string flash_file;
  std::uint8_t answer_id = 0xBA;
  std::size_t length = 64;
  bool keyboard = false;
  bool silent_restart = false;
  bool stay = false;
  long noreply_from = 0;
  long stall_after = 0;
  long unplug_at = 0;
  std::vector<std::uint8_t> image;
  std::string gadget = "g1";
  std::string hidg = "/dev/hidg0";
  std::string udc = "dummy_udc.0";
  std::string loader_serial;  // empty: the same as the application's
};

struct WireCounts {
  long served = 0;
  long wrong_id = 0;
  long wrong_length = 0;
  long nonzero_tail = 0;
  long erases = 0;
};

void Put(const std::string& file, const std::string& value) {
  const int fd = open(file.c_str(), O_WRONLY);
  if (fd < 0 || write(fd, value.data(), value.size()) < 0) std::perror(file.c_str());
  if (fd >= 0) close(fd);
}

std::string GadgetFile(const Options& options, const char* name) {
  return std::string(kGadgets) + options.gadget + "/" + name;
}

void Unbind(const Options& options) {
  Put(GadgetFile(options, "UDC"), "\n");
}

void RebindAs(const Options& options, Mode mode) {
  Unbind(options);
  char product[16];
  std::snprintf(product, sizeof product, "0x%04x", quorvane::sim::ProductIdOf(mode));
  Put(GadgetFile(options, "idProduct"), product);
  if (!options.loader_serial.empty()) {
    Put(GadgetFile(options, "strings/0x409/serialnumber"), options.loader_serial);
  }
  Put(GadgetFile(options, "UDC"), options.udc);
}

bool Send(int fd, const Options& options, const Report& reply) {
  std::vector<std::uint8_t> out(options.length, 0);
  std::copy(reply.begin(), reply.end(), out.begin());
  out[0] = options.answer_id;
  return write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
}

void SendKey(int fd, std::uint8_t key) {
  const std::uint8_t report[9] = {0x01, 0, 0, key, 0, 0, 0, 0, 0};
  if (write(fd, report, sizeof report) < 0) std::perror("keyboard report");
}

std::uint32_t AddressOf(const Report& frame) {
  return static_cast<std::uint32_t>(frame[3]) << 24 | static_cast<std::uint32_t>(frame[4]) << 16 |
         static_cast<std::uint32_t>(frame[5]) << 8 | frame[6];
}

// After the write frame `last` (read and applied), the download goes on with its read-back,
// then the next chunk's write and read-back, and so on: 78 chunks of 52 bytes and one of 40
// in each 4096-byte sector. The answers to those frames go out without the frames being read,
// so that the gadget's receive queue fills and the host's next write stalls.
void AnswerAheadAndStopReading(int fd, const Options& options, const Report& last) {
  std::uint32_t address = AddressOf(last);
  std::size_t count = static_cast<std::size_t>((last[2] - 4) & 0x3F);
  for (int frame = 0; frame < 12 && !g_stop; ++frame) {
    Report reply{};
    reply[0] = 0xBA;
    if (frame % 2 == 0) {  // the read-back of the chunk just written
      reply[1] = 0x49;
      const std::size_t at = address - kFlashBase + kImageHeader;
      for (std::size_t i = 0; i < count && at + i < options.image.size(); ++i) {
        reply[4 + i] = options.image[at + i];
      }
    } else {  // the next chunk's write
      address += static_cast<std::uint32_t>(count);
      const std::uint32_t in_sector = address % 4096;
      count = in_sector == 78 * 52 ? 40 : 52;
      reply[1] = 0x48;
    }
    if (!Send(fd, options, reply)) break;
  }
  while (!g_stop) pause();
}

void CountWire(const std::uint8_t* bytes, ssize_t got, const Options& options, WireCounts& wire) {
  ++wire.served;
  if (got > 1 && bytes[1] == 0x47) ++wire.erases;
  if (bytes[0] != 0xBA) ++wire.wrong_id;
  if (static_cast<std::size_t>(got) != options.length) ++wire.wrong_length;
  for (ssize_t i = 64; i < got; ++i) {
    if (bytes[i] != 0) {
      ++wire.nonzero_tail;
      break;
    }
  }
}

int Run(const Options& options) {
  FirmwareModel model(options.mode);
  model.stay = options.stay;
  {
    std::ifstream in(options.flash_file, std::ios::binary);
    if (in) in.read(reinterpret_cast<char*>(model.flash().data()), quorvane::sim::FlashSize);
  }
  struct sigaction action {};
  action.sa_handler = OnTerm;  // no SA_RESTART: a blocked read returns with EINTR
  sigaction(SIGTERM, &action, nullptr);

  WireCounts wire;
  bool unplugged = false;
  std::vector<std::uint8_t> in(options.length + 64);
  while (!g_stop) {
    const int fd = unplugged ? -1 : open(options.hidg.c_str(), O_RDWR);
    if (fd < 0) {
      usleep(2000);
      continue;
    }
    while (!g_stop) {
      const ssize_t got = read(fd, in.data(), in.size());
      if (got <= 0) break;
      CountWire(in.data(), got, options, wire);
      const long number = wire.served;
      Report frame{};
      std::copy_n(in.begin(), std::min<std::size_t>(static_cast<std::size_t>(got), 64),
                  frame.begin());
      const Report reply = model.Handle(frame);
      if (number == options.unplug_at) {
        Unbind(options);
        unplugged = true;
        break;
      }
      const bool restart = model.loader_requested();
      const bool answer = !(options.noreply_from != 0 && number >= options.noreply_from) &&
                          !(restart && options.silent_restart);
      if (answer) {
        if (options.keyboard) SendKey(fd, 0x04);
        if (!Send(fd, options, reply)) std::fprintf(stderr, "rig-device: answer lost\n");
        if (options.keyboard) SendKey(fd, 0x00);
      }
      if (number == options.stall_after) AnswerAheadAndStopReading(fd, options, frame);
      if (restart) {
        model.clear_loader_request();
        usleep(20000);
        close(fd);
        model.set_mode(Mode::kLoader);
        RebindAs(options, Mode::kLoader);
        std::fprintf(stderr, "rig-device: restarted as loader after %ld reports\n", number);
        break;
      }
    }
    close(fd);
  }
  std::ofstream out(options.flash_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(model.flash().data()), quorvane::sim::FlashSize);
  std::fprintf(stderr,
               "rig-device: served %ld wrong-id %ld wrong-length %ld nonzero-tail %ld erases %ld\n",
               wire.served, wire.wrong_id, wire.wrong_length, wire.nonzero_tail, wire.erases);
  return 0;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  const std::string mode = argv[2];
  options.mode = mode == "loader"   ? Mode::kLoader
                 : mode == "direct" ? Mode::kDirect
                                    : Mode::kApplication;
  options.flash_file = argv[3];
  for (int i = 4; i < argc; ++i) {
    const std::string word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (word == "--keyboard") {
      options.keyboard = true;
    } else if (word == "--silent-restart") {
      options.silent_restart = true;
    } else if (word == "--stay") {
      options.stay = true;
    } else if (value == nullptr) {
      return false;
    } else if (word == "--answer-id") {
      options.answer_id = static_cast<std::uint8_t>(std::strtol(value, nullptr, 0));
      ++i;
    } else if (word == "--length") {
      options.length = static_cast<std::size_t>(std::strtol(value, nullptr, 0));
      ++i;
    } else if (word == "--noreply-from") {
      options.noreply_from = std::strtol(value, nullptr, 0);
      ++i;
    } else if (word == "--stall-after") {
      options.stall_after = std::strtol(value, nullptr, 0);
      ++i;
    } else if (word == "--unplug-at") {
      options.unplug_at = std::strtol(value, nullptr, 0);
      ++i;
    } else if (word == "--gadget") {
      options.gadget = value;
      ++i;
    } else if (word == "--hidg") {
      options.hidg = value;
      ++i;
    } else if (word == "--udc") {
      options.udc = value;
      ++i;
    } else if (word == "--loader-serial") {
      options.loader_serial = value;
      ++i;
    } else if (word == "--image") {
      std::ifstream file(value, std::ios::binary);
      options.image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      ++i;
    } else {
      return false;
    }
  }
  return options.length >= 64;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "descriptor" && (argc == 4 || argc == 5)) {
    const auto input_id = static_cast<std::uint8_t>(std::strtol(argv[2], nullptr, 0));
    const auto length = static_cast<std::size_t>(std::strtol(argv[3], nullptr, 0));
    const std::string shape = argc == 5 ? argv[4] : "";
    const auto descriptor =
        shape.empty() ? quorvane::sim::MakeReportDescriptor(input_id, 0xBA, length)
        : shape == "vendor-first"
            ? quorvane::sim::MakeVendorFirstDescriptor(input_id, 0xBA, length)
            : quorvane::sim::MakeMouseFirstDescriptor(input_id, 0xBA, length, shape == "mouse");
    std::fwrite(descriptor.data(), 1, descriptor.size(), stdout);
    return 0;
  }
  Options options;
  if (command == "run" && argc >= 4 && ParseOptions(argc, argv, options)) return Run(options);
  std::fputs(
      "usage: quorvane-rig-device descriptor INPUT_ID LENGTH [mouse|mouse-keyboard|vendor-first]\n"
      "       quorvane-rig-device run MODE FLASH [OPTIONS]\n",
      stderr);
  return 2;
}

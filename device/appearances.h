// Which appearance of a device each listed collection is, where the system does not tell.
//
// Linux tells a USB device number that is new at every plug-in and restart; Windows, and a
// system that tells no USB port, tell nothing of the kind, so a device pulled out and plugged in
// again comes back under the very path, product id and serial it had. Then only the listings
// themselves can tell: an entry listed again in the next listing of its vendor's devices is the
// same appearance; one that a listing missed and that comes back is a new one.
//
//   Appearances book;
//   auto first = book.Numbered(0x0581, backend.Enumerate(0x0581));  // instance 0x80000001
//   auto again = book.Numbered(0x0581, backend.Enumerate(0x0581));  // still 0x80000001
//
// What it cannot see: a device pulled out and plugged in again between two listings, or
// another device of the same serial that takes its place meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/hid_backend.h"

namespace quorvane {

class Appearances {
 public:
  // Numbers start here, above any USB device number a system tells.
  static constexpr std::uint32_t kFirst = 0x80000001;

  // `listed` as the system listed the collections of `vendor_id`, each entry without an
  // instance given the number of its appearance. One listing at a time: the caller keeps them
  // in the order they were taken.
  std::vector<HidDeviceInfo> Numbered(std::uint16_t vendor_id, std::vector<HidDeviceInfo> listed);

 private:
  struct Seen {
    std::string path;
    std::uint16_t product_id;
    std::string port;
    std::string serial;
    std::uint32_t number;
  };
  std::map<std::uint16_t, std::vector<Seen>> last_;  // per vendor id: its latest listing
  std::uint32_t next_ = kFirst;
};

}  // namespace quorvane

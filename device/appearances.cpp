#include "device/appearances.h"

#include <algorithm>
#include <utility>

namespace quorvane {

std::vector<HidDeviceInfo> Appearances::Numbered(std::uint16_t vendor_id,
                                                 std::vector<HidDeviceInfo> listed) {
  const std::vector<Seen> before = std::move(last_[vendor_id]);
  std::vector<Seen> now;
  for (HidDeviceInfo& info : listed) {
    if (info.instance != 0) continue;  // the system's own
    const auto same = [&](const Seen& s) {
      return s.path == info.path && s.product_id == info.product_id && s.port == info.port &&
             s.serial == info.serial;
    };
    // The collections of one interface share their appearance.
    if (const auto it = std::find_if(now.begin(), now.end(), same); it != now.end()) {
      info.instance = it->number;
      continue;
    }
    const auto it = std::find_if(before.begin(), before.end(), same);
    info.instance = it != before.end() ? it->number : next_++;
    if (next_ < kFirst) next_ = kFirst;  // wrapped after four thousand million appearances
    now.push_back({info.path, info.product_id, info.port, info.serial, info.instance});
  }
  last_[vendor_id] = std::move(now);
  return listed;
}

}  // namespace quorvane

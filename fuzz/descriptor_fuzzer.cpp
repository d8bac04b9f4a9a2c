// Reads any bytes as a HID report descriptor, as the link does for the device it finds. Nothing
// may read out of bounds or hang, and whatever parses gives lengths the link can use.
#include <cstdlib>

#include "device/device_link.h"
#include "device/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto parsed = ParseReportDescriptor(bytes)) {
    for (const CollectionReports& c : *parsed) {
      for (const auto& [id, length] : c.input) {
        if (length < 1 || length > 1 + 65536) std::abort();
        if (id != 0 && !c.uses_report_ids) std::abort();
      }
      const DeviceCaps caps = CapsFromDescriptor(bytes, c.usage_page, c.usage);
      if (caps.input_report_length == 0 || caps.output_report_length == 0) std::abort();
    }
  }
  return 0;
}

/*
 * Builds HID report descriptors by joining fixed byte tables with a vendor collection generated
 * from the caller's report IDs and length. HID global items (usage page, report ID, logical range,
 * size, count) stay in force past the end of a collection, so each block states its own before its
 * first field; that is what lets the blocks be joined in different orders. No state is kept
 * between calls.
 */
#include "sim/descriptor.h"

namespace quorvane::sim {
namespace {

// A boot keyboard under report ID 1: modifiers, a reserved byte, LEDs out, six keys.
constexpr std::uint8_t kKeyboard[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29,
    0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29,
    0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75, 0x08,
    0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// A mouse under report ID 2: three buttons and X, Y, in a Pointer collection nested in it.
constexpr std::uint8_t kMouse[] = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x85,
                                   0x02, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01,
                                   0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81,
                                   0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,
                                   0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};

// The Report Count item takes its value in one byte up to 255 (0x95) and in two, low byte first,
// above that (0x96): 63 gives 95 3F, 1023 gives 96 FF 03.
void AppendCount(std::vector<std::uint8_t>& out, std::size_t count) {
  if (count < 0x100) {
    out.insert(out.end(), {0x95, static_cast<std::uint8_t>(count)});
  } else {
    out.insert(out.end(), {0x96, static_cast<std::uint8_t>(count & 0xFF),
                           static_cast<std::uint8_t>(count >> 8)});
  }
}

void AppendVendor(std::vector<std::uint8_t>& out, std::uint8_t input_id, std::uint8_t output_id,
                  std::size_t report_length) {
  // Report Count leaves out the ID byte that the length includes, so 64 gives 63 fields. The
  // length must be at least 1, or the unsigned subtraction wraps.
  const std::size_t data = report_length - 1;
  // Vendor collection: usage page 0xFF00, usage 1, 8-bit fields.
  out.insert(out.end(), {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, input_id, 0x15, 0x00, 0x26,
                         0xFF, 0x00, 0x75, 0x08});
  AppendCount(out, data);
  // Usage is a local item, used up by the Input item, so it is given again before Output. Size,
  // count and range are global and still hold.
  out.insert(out.end(), {0x09, 0x01, 0x81, 0x02});
  // The report ID is global too: equal IDs need no second item.
  if (output_id != input_id) out.insert(out.end(), {0x85, output_id});
  out.insert(out.end(), {0x09, 0x01, 0x91, 0x02, 0xC0});
}

}  // namespace

std::vector<std::uint8_t> MakeReportDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                               std::size_t report_length) {
  std::vector<std::uint8_t> out(std::begin(kKeyboard), std::end(kKeyboard));
  AppendVendor(out, input_id, output_id, report_length);
  return out;
}

std::vector<std::uint8_t> MakeVendorFirstDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                                    std::size_t report_length) {
  std::vector<std::uint8_t> out;
  AppendVendor(out, input_id, output_id, report_length);
  out.insert(out.end(), std::begin(kKeyboard), std::end(kKeyboard));
  return out;
}

std::vector<std::uint8_t> MakeMouseFirstDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                                   std::size_t report_length, bool vendor) {
  std::vector<std::uint8_t> out(std::begin(kMouse), std::end(kMouse));
  // Without the vendor collection the IDs and the length have no effect.
  if (vendor) {
    AppendVendor(out, input_id, output_id, report_length);
  } else {
    out.insert(out.end(), std::begin(kKeyboard), std::end(kKeyboard));
  }
  return out;
}

}  // namespace quorvane::sim

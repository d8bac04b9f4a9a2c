// The report descriptors the simulated device tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::sim {

// The device's report descriptor: a keyboard collection (report ID 1) first, then the vendor
// collection (usage page 0xFF00) whose input reports come under `input_id` and output reports
// under `output_id`, each `report_length` bytes on the wire with the ID byte.
std::vector<std::uint8_t> MakeReportDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                               std::size_t report_length);

// The same with a mouse (report ID 2, its Pointer collection nested in it) in the keyboard's
// place; with `vendor` false, a mouse and a keyboard and nothing else.
std::vector<std::uint8_t> MakeMouseFirstDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                                   std::size_t report_length, bool vendor);

// The vendor collection first, then the keyboard: the layout a system that makes one HID
// device per interface from its first collection (wine's) can reach the vendor collection in.
std::vector<std::uint8_t> MakeVendorFirstDescriptor(std::uint8_t input_id, std::uint8_t output_id,
                                                    std::size_t report_length);

}  // namespace quorvane::sim

// Reading a HID report descriptor: the collections, their usages and report lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quorvane {

// What a HID report descriptor says of one top-level collection: its usage and the reports it
// carries, by report ID (0 when the descriptor uses no IDs), each with its length in bytes on
// the wire, the report ID byte included.
struct CollectionReports {
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::map<std::uint8_t, std::size_t> input;   // report ID -> length
  std::map<std::uint8_t, std::size_t> output;  // report ID -> length
  bool uses_report_ids = false;

  // The longest input and output reports, as the system's capabilities of a collection tell
  // them (0 when it has none).
  std::size_t InputLength() const;
  std::size_t OutputLength() const;
};

// Takes a report descriptor apart into its top-level collections, in descriptor order. Only
// what the report lengths need is read: the main items, the usage page, report size, count and
// ID, push and pop, and the usages that name a collection. Nothing on a descriptor that is
// malformed (an item cut off, a pop without a push, collections that do not close, a report
// that grows past what any device sends).
std::optional<std::vector<CollectionReports>> ParseReportDescriptor(
    std::span<const std::uint8_t> descriptor);

// A report descriptor of one top-level collection that says what `collection` says, and parses
// back into it: where a system tells a collection's reports but not its descriptor (Windows
// parses it itself and keeps it), the rest of the link reads them as from a descriptor.
// Lengths are counted with the ID byte, as above; a collection without report IDs gets none.
std::vector<std::uint8_t> DescribeCollection(const CollectionReports& collection);

}  // namespace quorvane

#include "device/report_descriptor.h"

#include <algorithm>

namespace quorvane {
namespace {

// Item tags with their type bits (the low two bits of the prefix are the size).
constexpr std::uint8_t kInput = 0x80;
constexpr std::uint8_t kOutput = 0x90;
constexpr std::uint8_t kCollection = 0xA0;
constexpr std::uint8_t kEndCollection = 0xC0;
constexpr std::uint8_t kUsagePage = 0x04;
constexpr std::uint8_t kReportSize = 0x74;
constexpr std::uint8_t kReportId = 0x84;
constexpr std::uint8_t kReportCount = 0x94;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kUsage = 0x08;
constexpr std::uint8_t kLongItem = 0xFE;

// No USB HID report is longer than this; a larger sum means a malformed descriptor.
constexpr std::uint64_t kMaxReportBits = std::uint64_t{8} * 65536;
constexpr std::size_t kMaxPushDepth = 16;
constexpr std::size_t kMaxCollectionDepth = 32;

struct Globals {
  std::uint32_t usage_page = 0;
  std::uint32_t report_size = 0;
  std::uint32_t report_count = 0;
  std::uint8_t report_id = 0;
};

std::size_t BytesOf(std::uint64_t bits) {
  return static_cast<std::size_t>((bits + 7) / 8);
}

std::size_t Longest(const std::map<std::uint8_t, std::size_t>& reports) {
  std::size_t longest = 0;
  for (const auto& [id, length] : reports) longest = std::max(longest, length);
  return longest;
}

}  // namespace

std::size_t CollectionReports::InputLength() const {
  return Longest(input);
}

std::size_t CollectionReports::OutputLength() const {
  return Longest(output);
}

std::optional<std::vector<CollectionReports>> ParseReportDescriptor(
    std::span<const std::uint8_t> descriptor) {
  struct Open {
    std::map<std::uint8_t, std::uint64_t> input_bits, output_bits;
  };
  std::vector<CollectionReports> collections;
  std::vector<Globals> stack;
  Globals globals;
  // The first usage of the pending local items, as written: a 1- or 2-byte usage takes the
  // usage page in force at the main item that follows, not the one before it.
  std::uint32_t usage = 0;
  bool usage_extended = false;  // a 4-byte usage, which names its page itself
  bool has_usage = false;
  std::size_t depth = 0;
  Open current;

  std::size_t at = 0;
  while (at < descriptor.size()) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == kLongItem) {
      if (at + 1 >= descriptor.size()) return std::nullopt;
      at += 3 + std::size_t{descriptor[at + 1]};
      if (at > descriptor.size()) return std::nullopt;
      continue;
    }
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (at + 1 + size > descriptor.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value |= std::uint32_t{descriptor[at + 1 + i]} << (8 * i);
    at += 1 + size;

    const std::uint8_t tag = prefix & 0xFC;
    switch (tag) {
      case kUsagePage:
        globals.usage_page = value;
        break;
      case kReportSize:
        globals.report_size = value;
        break;
      case kReportCount:
        globals.report_count = value;
        break;
      case kReportId:
        if (value == 0 || value > 0xFF) return std::nullopt;
        globals.report_id = static_cast<std::uint8_t>(value);
        break;
      case kPush:
        if (stack.size() == kMaxPushDepth) return std::nullopt;
        stack.push_back(globals);
        break;
      case kPop:
        if (stack.empty()) return std::nullopt;
        globals = stack.back();
        stack.pop_back();
        break;
      case kUsage:
        if (!has_usage) {
          usage = value;
          usage_extended = size == 4;
        }
        has_usage = true;
        break;
      case kCollection:
        if (depth == 0) {
          CollectionReports top;
          const std::uint32_t full = !has_usage ? globals.usage_page << 16
                                     : usage_extended
                                         ? usage
                                         : (globals.usage_page << 16) | (usage & 0xFFFF);
          top.usage_page = static_cast<std::uint16_t>(full >> 16);
          top.usage = static_cast<std::uint16_t>(full & 0xFFFF);
          collections.push_back(top);
          current = Open{};
        }
        if (++depth > kMaxCollectionDepth) return std::nullopt;
        break;
      case kEndCollection:
        if (depth == 0) return std::nullopt;
        if (--depth == 0) {
          // A report ID byte leads every report when the descriptor uses IDs; the system's
          // lengths count one byte for it in any case.
          CollectionReports& top = collections.back();
          for (const auto& [id, bits] : current.input_bits) top.input[id] = 1 + BytesOf(bits);
          for (const auto& [id, bits] : current.output_bits) top.output[id] = 1 + BytesOf(bits);
        }
        break;
      case kInput:
      case kOutput: {
        if (depth == 0) return std::nullopt;  // a report outside any collection
        auto& bits = tag == kInput ? current.input_bits[globals.report_id]
                                   : current.output_bits[globals.report_id];
        bits += std::uint64_t{globals.report_size} * globals.report_count;
        if (bits > kMaxReportBits) return std::nullopt;
        if (globals.report_id != 0) collections.back().uses_report_ids = true;
        break;
      }
      default:
        break;  // features, logical ranges, units and other locals do not change lengths
    }
    // Local items last until the next main item.
    if ((prefix & 0x0C) == 0x00) has_usage = false;
  }
  if (depth != 0) return std::nullopt;
  return collections;
}

namespace {

void AppendItem(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint32_t value) {
  if (value <= 0xFF) {
    out.insert(out.end(), {static_cast<std::uint8_t>(tag | 1), static_cast<std::uint8_t>(value)});
  } else if (value <= 0xFFFF) {
    out.insert(out.end(), {static_cast<std::uint8_t>(tag | 2), static_cast<std::uint8_t>(value),
                           static_cast<std::uint8_t>(value >> 8)});
  } else {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(tag | 3), static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 24)});
  }
}

}  // namespace

std::vector<std::uint8_t> DescribeCollection(const CollectionReports& collection) {
  std::vector<std::uint8_t> out;
  AppendItem(out, kUsagePage, collection.usage_page);
  AppendItem(out, kUsage, collection.usage);
  AppendItem(out, kCollection, 0x01);  // an application collection
  AppendItem(out, kReportSize, 8);     // every field a byte
  const auto reports = [&](const std::map<std::uint8_t, std::size_t>& by_id, std::uint8_t main) {
    for (const auto& [id, length] : by_id) {
      // The length counts the ID byte, which a report without an ID still has on the wire.
      if (length < 2) continue;
      if (collection.uses_report_ids) AppendItem(out, kReportId, id);
      AppendItem(out, kReportCount, static_cast<std::uint32_t>(length - 1));
      AppendItem(out, kUsage, 1);
      AppendItem(out, main, 0x02);  // data, variable
    }
  };
  reports(collection.input, kInput);
  reports(collection.output, kOutput);
  out.push_back(kEndCollection);
  return out;
}

}  // namespace quorvane

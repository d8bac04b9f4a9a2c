// Report descriptors taken apart, and the caps the link takes from them.
#include "device/report_descriptor.h"

#include <gtest/gtest.h>

#include "device/device_link.h"
#include "sim/descriptor.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The descriptor a USB gadget of the device tells: a keyboard (report ID 1), then the vendor
// collection under report ID 0xBA with 63 data bytes each way.
const Bytes kGadget = {
    0x05, 0x01, 0x09, 0x06, 0xa1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xe0, 0x29, 0xe7, 0x15, 0x00,
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05,
    0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01,
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,
    0xc0, 0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x85, 0xba, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75,
    0x08, 0x95, 0x3f, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xc0};

// A mouse whose Pointer collection is nested in it (report ID 2), then the vendor collection
// answering under report ID 0xC1 and taking reports under 0xBA.
const Bytes kMouseThenVendor = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x85, 0x02, 0x05, 0x09, 0x19,
    0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75,
    0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
    0xC1, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x85, 0xBA, 0x91, 0x02, 0xC0};

// A mouse and a keyboard, nothing else.
const Bytes kMouseAndKeyboard = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
                                 0x85, 0x02, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0, 0xC0,
                                 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08,
                                 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x91, 0x02, 0xC0};

TEST(ReportDescriptor, TheGadgetsKeyboardAndVendorCollections) {
  const auto parsed = ParseReportDescriptor(kGadget);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  const CollectionReports& keyboard = (*parsed)[0];
  EXPECT_EQ(keyboard.usage_page, 0x01);
  EXPECT_EQ(keyboard.usage, 0x06);
  EXPECT_EQ(keyboard.input, (std::map<std::uint8_t, std::size_t>{{1, 9}}));
  EXPECT_EQ(keyboard.output, (std::map<std::uint8_t, std::size_t>{{1, 2}}));
  const CollectionReports& vendor = (*parsed)[1];
  EXPECT_EQ(vendor.usage_page, 0xFF00);
  EXPECT_EQ(vendor.usage, 0x01);
  EXPECT_EQ(vendor.input, (std::map<std::uint8_t, std::size_t>{{0xBA, 64}}));
  EXPECT_EQ(vendor.output, (std::map<std::uint8_t, std::size_t>{{0xBA, 64}}));
  EXPECT_EQ(sim::MakeReportDescriptor(0xBA, 0xBA, 64), kGadget);
}

// Hand-written descriptors: what each must give, as (usage page, input IDs and lengths,
// output IDs and lengths) of its collections, or nothing when it is malformed.
TEST(ReportDescriptor, Table) {
  const struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::vector<CollectionReports>> want;
  } cases[] = {
      {"no report IDs: the ID byte is still counted",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x91, 0x02,
        0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x01, {{0, 65}}, {{0, 65}}, false}}},
      {"sizes add up; bits round up to bytes; a long count",
       {0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x05, 0x75, 0x01, 0x95,
        0x03, 0x81, 0x02, 0x75, 0x08, 0x96, 0x00, 0x01, 0x81, 0x02, 0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x02, {{5, 1 + 257}}, {}, true}}},
      {"push and pop keep the report ID; nested collections count for the top one",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x08, 0xA4, 0x85, 0x03,
        0x95, 0x04, 0x81, 0x02, 0xB4, 0xA1, 0x02, 0x95, 0x08, 0x91, 0x02, 0xC0, 0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x01, {{3, 5}}, {{2, 9}}, true}}},
      // A 1- or 2-byte usage takes the page in force at the main item, as Linux reads it.
      {"a usage before its usage page",
       {0x09, 0x01, 0x06, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x91, 0x02,
        0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x01, {{0, 64}}, {{0, 64}}, false}}},
      {"two usages: the first names the collection",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,
        0x91, 0x02, 0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x01, {{0, 64}}, {{0, 64}}, false}}},
      {"a 4-byte usage names its own page",
       {0x05, 0x01, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,
        0x91, 0x02, 0xC0},
       std::vector<CollectionReports>{{0xFF00, 0x01, {{0, 64}}, {{0, 64}}, false}}},
      {"a mouse with its nested pointer, then the vendor collection", kMouseThenVendor,
       std::vector<CollectionReports>{{0x01, 0x02, {{2, 4}}, {}, true},
                                      {0xFF00, 0x01, {{0xC1, 64}}, {{0xBA, 64}}, true}}},
      {"an item cut off", {0x06, 0x00}, std::nullopt},
      {"a pop without a push", {0xB4}, std::nullopt},
      {"a collection that never closes", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}, std::nullopt},
      {"an end without a collection", {0xC0}, std::nullopt},
      {"a report outside any collection", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, std::nullopt},
      {"report ID 0", {0x85, 0x00}, std::nullopt},
      {"a report of more than 64 KiB",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF,
        0xFF, 0x00, 0x97, 0xFF, 0xFF, 0x00, 0x00, 0x81, 0x02, 0xC0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ParseReportDescriptor(c.bytes);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    ASSERT_EQ(got->size(), c.want->size());
    for (std::size_t i = 0; i < got->size(); ++i) {
      EXPECT_EQ((*got)[i].usage_page, (*c.want)[i].usage_page);
      EXPECT_EQ((*got)[i].usage, (*c.want)[i].usage);
      EXPECT_EQ((*got)[i].input, (*c.want)[i].input);
      EXPECT_EQ((*got)[i].output, (*c.want)[i].output);
      EXPECT_EQ((*got)[i].uses_report_ids, (*c.want)[i].uses_report_ids);
    }
  }
}

// What a system tells of a collection, described as a descriptor, parses back into itself.
TEST(ReportDescriptor, ACollectionDescribedParsesBackIntoItself) {
  const CollectionReports cases[] = {
      {0xFF00, 0x01, {{0xBA, 64}}, {{0xBA, 64}}, true},
      {0xFF00, 0x01, {{0xC1, 129}}, {{0xBA, 129}}, true},
      {0xFF00, 0x02, {{0, 65}}, {{0, 65}}, false},
      {0xFF01, 0x0100, {{0x05, 300}, {0x06, 300}}, {}, true},
  };
  for (const CollectionReports& c : cases) {
    SCOPED_TRACE(c.usage);
    const auto parsed = ParseReportDescriptor(DescribeCollection(c));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->front().usage_page, c.usage_page);
    EXPECT_EQ(parsed->front().usage, c.usage);
    EXPECT_EQ(parsed->front().input, c.input);
    EXPECT_EQ(parsed->front().output, c.output);
    EXPECT_EQ(parsed->front().uses_report_ids, c.uses_report_ids);
  }
  // Its answers are told from another collection's reports that come on the same handle.
  const DeviceCaps caps = CapsFromDescriptor(DescribeCollection(cases[0]), 0xFF00, 0x01);
  EXPECT_TRUE(caps.from_descriptor);
  EXPECT_TRUE(caps.IsVendorInput(0xBA));
  EXPECT_FALSE(caps.IsVendorInput(0x01));
}

TEST(ReportDescriptor, CapsOfTheVendorCollectionOrTheFallback) {
  const DeviceCaps gadget = CapsFromDescriptor(kGadget, 0xFF00, 0x01);
  EXPECT_TRUE(gadget.from_descriptor);
  EXPECT_EQ(gadget.output_report_length, 64u);
  EXPECT_EQ(gadget.input_report_length, 64u);
  EXPECT_TRUE(gadget.IsVendorInput(0xBA));
  EXPECT_FALSE(gadget.IsVendorInput(0x01));  // the keyboard's

  const DeviceCaps other =
      CapsFromDescriptor(sim::MakeReportDescriptor(0xC1, 0xBA, 129), 0xFF00, 1);
  EXPECT_EQ(other.output_report_length, 129u);
  EXPECT_TRUE(other.IsVendorInput(0xC1));
  EXPECT_FALSE(other.IsVendorInput(0xBA));

  // The vendor collection first, the keyboard after it: the same caps.
  const DeviceCaps first =
      CapsFromDescriptor(sim::MakeVendorFirstDescriptor(0xBA, 0xBA, 64), 0xFF00, 1);
  EXPECT_TRUE(first.from_descriptor);
  EXPECT_EQ(first.output_report_length, 64u);
  EXPECT_TRUE(first.IsVendorInput(0xBA));
  EXPECT_FALSE(first.IsVendorInput(0x01));

  for (const Bytes& unusable : {Bytes{}, Bytes{0x06, 0x00}, kGadget}) {
    const std::uint16_t usage_page = unusable == kGadget ? 0xFF01 : 0xFF00;  // no such collection
    const DeviceCaps fallback = CapsFromDescriptor(unusable, usage_page, 0x01);
    EXPECT_FALSE(fallback.from_descriptor);
    EXPECT_EQ(fallback.output_report_length, 64u);
    EXPECT_EQ(fallback.input_report_length, 64u);
    EXPECT_TRUE(fallback.IsVendorInput(0xBA));
#ifndef _WIN32
    EXPECT_FALSE(fallback.IsVendorInput(0x01));
#endif
  }
}

// A system that lists collections as hidapi does: a pair for every collection with a usage,
// nested ones included. Where the descriptor can be read, its top-level collections decide.
class ListedBackend : public HidBackend {
 public:
  ListedBackend(std::vector<HidDeviceInfo> listed, Bytes descriptor)
      : listed_(std::move(listed)), descriptor_(std::move(descriptor)) {}
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t) override { return listed_; }
  HidDevice* Open(const std::string&) override { return nullptr; }
  int Write(HidDevice*, const std::uint8_t*, std::size_t) override { return -1; }
  int Read(HidDevice*, std::uint8_t*, std::size_t, int) override { return -1; }
  void Close(HidDevice*) override {}
  std::string LastError(HidDevice*) override { return {}; }
  std::vector<std::uint8_t> ReportDescriptor(const std::string&) override { return descriptor_; }
  bool WritesMayBlock() const override { return false; }

 private:
  std::vector<HidDeviceInfo> listed_;
  Bytes descriptor_;
};

TEST(ReportDescriptor, TheDescriptorDecidesTheVendorCollection) {
  const auto pair = [](std::uint16_t product, std::uint16_t page, std::uint16_t usage) {
    return HidDeviceInfo{"/dev/hidraw2", 0x0581, product, page, usage, "A1", "1-1"};
  };
  // Listed as the mouse, its pointer and the vendor collection.
  ListedBackend mouse_first({pair(0x0110, 1, 2), pair(0x0110, 1, 1), pair(0x0110, 0xFF00, 1)},
                            kMouseThenVendor);
  DeviceLink link(mouse_first);
  ASSERT_EQ(link.FindDevice(), DiscoveryResult::FoundLoader);
  EXPECT_TRUE(link.discovered().caps.from_descriptor);
  EXPECT_TRUE(link.discovered().caps.IsVendorInput(0xC1));
  EXPECT_FALSE(link.discovered().caps.IsVendorInput(0x02));  // the mouse's

  // A loader of mouse and keyboard only: passed over; listed for `devices` with why.
  ListedBackend no_vendor({pair(0x0110, 1, 2), pair(0x0110, 1, 1), pair(0x0110, 1, 6)},
                          kMouseAndKeyboard);
  DeviceLink other(no_vendor);
  EXPECT_EQ(other.FindDevice(), DiscoveryResult::NotFound);
  const auto listed = ListDevices(no_vendor, 0x0581, /*with_unusable=*/true);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].descriptor, DescriptorState::kNoReportCollection);

  // Without a descriptor the system's list decides, as before: the pointer is taken.
  ListedBackend unreadable({pair(0x0110, 1, 2), pair(0x0110, 1, 1), pair(0x0110, 0xFF00, 1)}, {});
  EXPECT_EQ(ListDevices(unreadable, 0x0581)[0].descriptor, DescriptorState::kNotReadable);
  ListedBackend malformed({pair(0x0110, 0xFF00, 1)}, {0x06, 0x00});
  EXPECT_EQ(ListDevices(malformed, 0x0581)[0].descriptor, DescriptorState::kMalformed);
}

}  // namespace
}  // namespace quorvane

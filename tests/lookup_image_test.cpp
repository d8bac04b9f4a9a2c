/*
 * Builds lookup images from short lists and checks them against a layout written out by hand, then
 * checks the key order that layout rests on. A list's text goes through BuildFrom, which fills the
 * image and returns the entries sorted as the image holds them, so a test can find an entry by its
 * place. Two kinds of offset meet here: indexes into the image's bytes, and addresses stored in
 * it, which count from the data region behind the 36-byte header.
 */
#include "convert/lookup_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

#include "base/crc16.h"
#include "convert/key_order.h"

#include "tests/test_support.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::initializer_list<int> values) {
  return Bytes(values.begin(), values.end());
}
Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
Bytes Fill(std::size_t count) {
  return Bytes(count, 0xFF);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The list must parse, since its entries are dereferenced right after the check. The builder gets
// them unsorted; the sort that follows serves the caller alone.
BarcodeList BuildFrom(std::string_view list, LookupImage& image) {
  const auto parsed = testing::Parse(list, false);
  EXPECT_TRUE(parsed.entries);
  BarcodeList entries = *parsed.entries;
  BuildLookupImage(entries, image);
  SortBarcodeEntries(entries);  // in the image's order
  return entries;
}

TEST(BuildLookupImage, WorkedExampleByteForByte) {
  const Bytes key42 = Cat({Text("42"), Fill(11)});
  // Stored addresses are big-endian: the first entry sits at byte 1316, so its address is 1316 -
  // 36 = 1280, or 00 00 05 00, and the next is 17 bytes on, at 05 11. The length in front is
  // little-endian: 6E 05 is 1390.
  const Bytes expected = Cat({
      Hex({0x6E, 0x05, 0x00, 0x00}),
      Hex({0x88, 0xC3, 0x82, 0x7C}),
      Hex({0x00, 0x01, 0x00, 0x00}),
      Hex({0x00, 0x00, 0x12, 0x00}),
      Hex({0x01, 0x00, 0x00, 0x00}),
      Hex({0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00}),
      Fill(28),
      Hex({0x01}),
      Text("0123456789012"),
      Hex({0x00, 0x00, 0x05, 0x00}),
      key42,
      Hex({0x00, 0x00, 0x05, 0x11}),
      Text("5012345678900"),
      Hex({0x00, 0x00, 0x05, 0x22}),
      Fill(1200),
      Text("0123456789012"),
      Hex({0x00, 0x00, 0x05, 0x33}),
      key42,
      Hex({0x00, 0x00, 0x05, 0x3E}),
      Text("5012345678900"),
      Hex({0x00, 0x00, 0x05, 0x48}),
      Hex({0x0A}),
      Text("Name:Book\n"),
      Hex({0x09}),
      Text("Name:Cup\n"),
      Hex({0x09}),
      Text("Name:Pen\n"),
  });
  // The sum by hand: 36 header bytes, 28 of filler, 1 for the group size, 64 slots of 17, 163 of
  // filler, 3 entries of 17 and 31 bytes of records. The 61 empty slots (1037 bytes) and the 163
  // form the single run of 1200.
  ASSERT_EQ(expected.size(), 1398u);

  auto image = std::make_unique<LookupImage>();
  BuildFrom("Barcode\tName\r\n5012345678900\tPen\r\n42\tCup\r\n0123456789012\tBook\r\n", *image);
  const auto bytes = image->bytes();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 1398), expected);
  EXPECT_TRUE(std::all_of(bytes.begin() + 1398, bytes.end(), [](auto b) { return b == 0xFF; }));
  // The total leaves out the length and CRC fields (1398 - 8), the data length the whole header
  // (1398 - 36).
  EXPECT_EQ(image->TotalLength(), 1390u);
  EXPECT_EQ(image->DataLength(), 1362u);
  EXPECT_EQ(image->FlashAddress(), FlashBase);
  EXPECT_EQ(image->DataRegion().size(), 1362u);
}

// Codes from 1000000000000 up keep 13 digits, so byte order equals numeric order. A count of 0
// leaves just the heading.
std::string ListOf(std::size_t count) {
  std::string text = "Code\tName\n";
  // Written in reverse so the builder has to sort.
  for (std::size_t i = count; i-- > 0;) text += std::to_string(1000000000000 + i) + "\tx\n";
  return text;
}

// The first byte is widened to unsigned before its shift by 24; as an int it would overflow from
// 0x80 on.
std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

struct GroupCase {
  std::size_t count;
  int group_size;
  std::size_t used_slots;
  std::size_t probe_slot;    // a slot whose target is checked
  std::size_t probe_target;  // the flash offset it must hold
};

void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << "N" << c.count;
}

class GroupLayout : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupLayout, SlotsPointAtTheFirstEntryOfEachGroup) {
  const GroupCase& c = GetParam();
  auto image = std::make_unique<LookupImage>();
  const BarcodeList sorted = BuildFrom(ListOf(c.count), *image);
  const auto bytes = image->bytes();
  EXPECT_EQ(bytes[64], c.group_size);
  for (std::size_t g = 0; g < 64; ++g) {
    // A slot is a 13-byte key followed by a 4-byte address, hence the step of 17 and the 13 added
    // below.
    const std::size_t slot = 65 + 17 * g;
    const bool used = g < c.used_slots;
    EXPECT_EQ(BigEndianAt(bytes, slot + 13) == 0xFFFFFFFF, !used) << "slot " << g;
  }
  if (c.count > 0) {
    EXPECT_EQ(BigEndianAt(bytes, 65 + 17 * c.probe_slot + 13), c.probe_target);
    // Turns the address back into an entry number: 9984 gives (9984 - 1280) / 17 = 512, which is
    // slot 16 times the group size 32. The slot must carry that entry's key.
    const std::size_t entry = (c.probe_target - 1280) / 17;
    EXPECT_TRUE(std::equal(sorted[entry].key.begin(), sorted[entry].key.end(),
                           bytes.begin() + 65 + 17 * c.probe_slot));
  }
  // Each record is its length byte and "Name:x\n".
  const std::size_t end = 1316 + 17 * c.count + 8 * c.count;
  EXPECT_EQ(image->TotalLength(), end - 8);
  EXPECT_EQ(image->DataLength(), end - 36);
}

// The counts lie around the 64 slots: up to 64 entries a group is one entry, 65 makes it two, and
// 2000 / 64 = 31.25 rounds up to 32.
INSTANTIATE_TEST_SUITE_P(
    BuildLookupImage, GroupLayout,
    ::testing::Values(GroupCase{0, 0, 0, 0, 0}, GroupCase{63, 1, 63, 62, 1280 + 17 * 62},
                      GroupCase{64, 1, 64, 63, 1280 + 17 * 63},
                      GroupCase{65, 2, 64, 1, 1280 + 17 * 2}, GroupCase{2000, 32, 64, 16, 9984}),
    [](const auto& param_info) { return "N" + std::to_string(param_info.param.count); });

TEST(BuildLookupImage, EmptyListCoversTheHeaderConstantsInItsCrc) {
  auto image = std::make_unique<LookupImage>();
  BuildFrom("Code\tName\n", *image);
  EXPECT_EQ(image->TotalLength(), 1308u);
  EXPECT_EQ(image->DataLength(), 1280u);
  EXPECT_EQ(image->Built().size(), 1316u);
  // The register covers bytes 8 to E-1: the header constants and the whole data region.
  const auto bytes = image->bytes();
  const std::uint32_t crc =
      bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t{bytes[7]} << 24;
  // The field is compared at its full 32 bits, as the value can exceed 16: in the worked example
  // it is 0x7C82C388.
  EXPECT_EQ(crc, Crc16(bytes.subspan(8, 1308)));
}

TEST(BuildLookupImage, RecordsAreCutAt200BytesAndEmptyOnesTakeOneByte) {
  auto image = std::make_unique<LookupImage>();
  // Barcode 1's record would be 249 letters and a line feed, 250 bytes; the cut at 200 drops the
  // line feed too. The second column has no heading, so its text gets no label.
  BuildFrom("Code\n1\t" + std::string(250 - 1, 'a') + "\n2\t\n3\tb\n", *image);
  const auto bytes = image->bytes();
  const std::size_t records = 1316 + 17 * 3;
  EXPECT_EQ(bytes[records], 200);
  EXPECT_EQ(bytes[records + 1 + 199], 'a');
  EXPECT_EQ(bytes[records + 201], 0);  // the empty record of barcode 2
  EXPECT_EQ(bytes[records + 202], 2);  // barcode 3: "b\n"
  // The third entry must point past the first record's 201 bytes and the empty one's single byte:
  // 1367 + 202 - 36 = 1533.
  EXPECT_EQ(BigEndianAt(bytes, 1316 + 17 * 2 + 13), records + 202 - 36);
}

// Clearing fills only as far as the image was written: whatever wrote it, nothing is left.
TEST(LookupImage, ClearingUndoesEveryWrite) {
  const auto all_erased = [](const LookupImage& image) {
    return std::all_of(image.bytes().begin(), image.bytes().end(),
                       [](std::uint8_t byte) { return byte == 0xFF; });
  };
  auto image = std::make_unique<LookupImage>();
  BarcodeList entries;
  for (int i = 0; i < static_cast<int>(MaxBarcodeCount); ++i) {
    entries.emplace_back(MakeBarcodeKey(std::to_string(1000000000000 + i)),
                         RecordText(std::string(MaxRecordLength, 'r')), i);
  }
  BuildLookupImage(entries, *image);
  image->Clear();
  EXPECT_TRUE(all_erased(*image)) << "after a full list";

  // This byte lies beyond what three entries fill, so Clear must still reach it although a shorter
  // build came in between.
  image->bytes().back() = 0;
  BuildLookupImage(BarcodeList(entries.begin(), entries.begin() + 3), *image);
  image->Clear();
  EXPECT_TRUE(all_erased(*image)) << "after a write through the whole buffer";
}

// Keys are padded with 0xFF, so 420 sorts before 42: its third byte, 0x30, is below the filler.
// 0xC0 comes last because bytes compare unsigned; as a signed char it would come first.
TEST(SortBarcodeEntries, UnsignedByteOrderWithTheFillerLast) {
  BarcodeList entries;
  for (const char* barcode : {"42", "420", "\xC0", "1", "A"}) {
    entries.push_back({MakeBarcodeKey(barcode), barcode, 0});
  }
  SortBarcodeEntries(entries);
  std::vector<std::string> order;
  for (const auto& entry : entries) order.push_back(entry.record_text);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "420", "42", "A", "\xC0"}));
}

// The key order by comparison and by the digits' numbers must agree: lists of 13 digits take
// the second way, anything else the first; equal keys (the duplicate search orders them too)
// keep file order in both.
TEST(OrderByKey, AgreesWithAStableSortOfTheBytes) {
  std::mt19937 random(17);
  const auto digits = [&](std::size_t count) {
    std::string barcode;
    for (std::size_t i = 0; i < count; ++i) barcode += static_cast<char>('0' + random() % 10);
    return barcode;
  };
  struct Case {
    const char* name;
    std::function<std::string(std::size_t)> barcode;  // of the entry at this position
  };
  // A single entry that is not 13 digits, at position 700 or 1999, must turn the whole list to
  // comparison. The repeated barcodes and the two extremes bring the equal keys that show whether
  // file order is kept.
  const Case cases[] = {
      {"13 digits", [&](std::size_t) { return digits(13); }},
      {"13 digits, many alike",
       [&](std::size_t i) { return i % 3 == 0 ? "4006381333931" : digits(13); }},
      {"one maker's, alike in the first 8", [&](std::size_t) { return "40063813" + digits(5); }},
      {"extremes", [&](std::size_t i) { return i % 2 == 0 ? "9999999999999" : "0000000000000"; }},
      {"one shorter", [&](std::size_t i) { return i == 700 ? digits(12) : digits(13); }},
      {"one not a digit", [&](std::size_t i) { return i == 1999 ? "400638133393A" : digits(13); }},
      {"bytes of every kind",
       [&](std::size_t) {
         // A barcode ending in 0xFF looks like a shorter one with its filler, so different
         // barcodes can share a key here.
         std::string barcode(1 + random() % 13, '\0');
         for (char& c : barcode) c = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
         return barcode;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarcodeList entries;
    for (std::size_t i = 0; i < MaxBarcodeCount; ++i) {
      entries.emplace_back(MakeBarcodeKey(c.barcode(i)), RecordText(), static_cast<int>(i));
    }
    // The reference is a list of positions, not of entries: it starts as 0, 1, 2 and so on, and
    // the stable sort keeps the earlier position first where keys are equal.
    std::vector<std::uint32_t> expected(entries.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      return entries[a].key < entries[b].key;
    });
    EXPECT_EQ(OrderByKey(entries), expected);
  }
}

}  // namespace
}  // namespace quorvane

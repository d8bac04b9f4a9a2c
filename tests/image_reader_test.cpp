/*
 * Builds lookup images from small barcode lists and reads them back through DecodeLookupImage,
 * DecodeDataRegion and LookupBarcode. Build() parses, sorts and encodes a list, keeping the sorted
 * entries as the expected answer and a copy of the bytes that tests can damage. The whole image
 * carries a header with a length and a CRC, while lookups and flash reads work on the data region
 * alone.
 */
#include "convert/image_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "convert/lookup_image.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

// Keeps the image alive for the spans taken from it; a test must hold its Built for as long as it
// uses DataRegion().
struct Built {
  std::unique_ptr<LookupImage> image = std::make_unique<LookupImage>();
  BarcodeList entries;  // sorted
  std::vector<std::uint8_t> bytes;
};

Built Build(std::string_view list) {
  Built built;
  const auto parsed = testing::Parse(list, false);
  // A value-returning function cannot use ASSERT_TRUE, so a rejected list records a failure and
  // returns with entries and bytes empty.
  EXPECT_TRUE(parsed.entries) << (parsed.log.empty() ? "" : parsed.log.back());
  if (!parsed.entries) return built;
  built.entries = *parsed.entries;
  // Sorting comes before building because tests match entry i of this list with entry i of the
  // decoded table.
  SortBarcodeEntries(built.entries);
  BuildLookupImage(built.entries, *built.image);
  const auto span = built.image->Built();
  built.bytes.assign(span.begin(), span.end());
  return built;
}

// Build, decode, compare: every entry comes back and every barcode is found through the index.
TEST(ImageRoundTrip, GeneratedListsDecodeToTheirEntries) {
  // The counts cover an empty list, a single entry and both sides of 64 and 128.
  for (const std::size_t count : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 2000u}) {
    for (const bool mixed : {false, true}) {
      SCOPED_TRACE("count " + std::to_string(count) + (mixed ? " mixed" : ""));
      const Built built =
          Build(testing::GenerateList(count, static_cast<std::uint32_t>(count), mixed));
      const auto decoded = DecodeLookupImage(built.bytes);
      ASSERT_TRUE(decoded) << decoded.error().message;
      EXPECT_TRUE(decoded.value().Intact());
      const DecodedRegion& region = decoded.value().region;
      ASSERT_EQ(region.entry_table.size(), built.entries.size());
      const std::span<const std::uint8_t> data = built.image->DataRegion();
      for (std::size_t i = 0; i < built.entries.size(); ++i) {
        const BarcodeEntry& entry = built.entries[i];
        // The parsed entry may hold more text than the image stores, so the expected record is cut
        // to the same limit.
        const std::string record = entry.record_text.substr(0, MaxRecordLength);
        EXPECT_EQ(region.entry_table[i].key, entry.key);
        EXPECT_EQ(region.records[i], record);
        const auto hit = LookupBarcode(data, BarcodeOfKey(entry.key));
        // Two layers: the outer result fails on damaged data, the inner optional is empty when the
        // barcode is absent.
        ASSERT_TRUE(hit && hit.value()) << BarcodeOfKey(entry.key);
        EXPECT_EQ(hit.value()->entry, i);
        EXPECT_EQ(hit.value()->record, record);
      }
    }
  }
}

TEST(LookupBarcode, AbsentBarcodesAreNotFound) {
  const Built built = Build("Code\tName\n20\ta\n40\tb\n60\tc\n");
  const auto data = built.image->DataRegion();
  // Covers a barcode below the first, one between two entries, a prefix and an extension of "40",
  // one above the last, an empty one and one of 14 digits. Each must give a successful result with
  // nothing in it, not an error.
  for (const char* barcode : {"10", "30", "4", "400", "70", "", "12345678901234"}) {
    const auto hit = LookupBarcode(data, barcode);
    ASSERT_TRUE(hit) << barcode;
    EXPECT_FALSE(hit.value()) << barcode;
  }
  const auto hit = LookupBarcode(data, "40");
  ASSERT_TRUE(hit && hit.value());
  EXPECT_EQ(hit.value()->record, "Name:b\n");
  EXPECT_EQ(hit.value()->group, 1u);
}

TEST(DecodeLookupImage, ReportsALengthOrCrcThatDoesNotHold) {
  const Built built = Build("Code\tName\n5012345678900\tPen\n42\tCup\n");
  auto bad_crc = built.bytes;
  bad_crc.back() ^= 0x01;  // a record byte
  const auto crc = DecodeLookupImage(bad_crc);
  // A wrong CRC or length does not stop decoding; it is reported through the header flags, and the
  // two flags are independent.
  ASSERT_TRUE(crc);
  EXPECT_FALSE(crc.value().header->crc_ok);
  EXPECT_TRUE(crc.value().header->length_ok);
  EXPECT_FALSE(crc.value().Intact());

  auto bad_length = built.bytes;
  bad_length[0] ^= 0x01;
  const auto length = DecodeLookupImage(bad_length);
  ASSERT_TRUE(length);
  EXPECT_FALSE(length.value().header->length_ok);
  EXPECT_TRUE(length.value().header->crc_ok);
}

TEST(DecodeLookupImage, StructuralDamageIsAnError) {
  const Built built = Build("Code\tName\n5012345678900\tPen\n42\tCup\n0123456789012\tBook\n");
  struct Damage {
    const char* what;
    std::size_t size;  // bytes kept
    std::size_t at;    // a byte to change, or 0
    std::uint8_t value;
    const char* message;  // after "Damaged lookup data: "
  };
  // The offsets below hold for exactly three entries. After the 36-byte header and the 1280-byte
  // index, the entry table starts at 1316; the first record starts at 1367, which leaves 51 bytes,
  // or 17 per entry. Adding a barcode to the list moves them.
  const std::size_t whole = built.bytes.size();
  const Damage damages[] = {
      {"cut inside the header", 20, 0, 0, "the image holds 20 bytes, fewer than its header (36)."},
      {"cut inside the index", 500, 0, 0,
       "the data region holds 464 bytes, fewer than its index needs (1280)."},
      {"cut inside a record", whole - 3, 0, 0, "the record of entry 2 is cut off or too long."},
      {"group size", whole, 64, 7, "the group size 7 does not fit 3 entries."},
      {"entry out of order", whole, 1316, '9', "entry 1 is not in sorted order."},
      {"record offset", whole, 1332, 0x34,
       "the first entry points at 1332, which is not the end of an entry table inside the "
       "region."},
      {"record too long", whole, 1367, 0xF0, "the record of entry 0 is cut off or too long."},
  };
  for (const Damage& damage : damages) {
    auto bytes = built.bytes;
    // Cutting comes first, so a row that changes a byte must keep that byte within its size.
    bytes.resize(damage.size);
    if (damage.at != 0) bytes[damage.at] = damage.value;
    const auto decoded = DecodeLookupImage(bytes);
    ASSERT_FALSE(decoded) << damage.what;
    // The full message is compared, so the offsets and counts in it matter. They are relative to
    // the data region: cutting to 500 bytes leaves 500 - 36 = 464. In the record offset row, 1332
    // in the message is such an offset, one past the expected 1280 + 51 = 1331, and only by
    // coincidence equals the image position being changed.
    EXPECT_EQ(decoded.error().message, std::string("Damaged lookup data: ") + damage.message)
        << damage.what;
  }
}

TEST(DecodeDataRegion, ReadsAFlashRegionAndTellsAnErasedOne) {
  const Built built = Build("Code\tName\n42\tCup\n");
  // Flash holds the data region followed by erased bytes.
  std::vector<std::uint8_t> flash(8192, 0xFF);
  const auto data = built.image->DataRegion();
  std::copy(data.begin(), data.end(), flash.begin());
  const auto decoded = DecodeDataRegion(flash);
  ASSERT_TRUE(decoded) << decoded.error().message;
  // No header gives the length here, so the decoder has to find the end itself and stop before the
  // 0xFF bytes.
  EXPECT_EQ(decoded.value().end, data.size());
  ASSERT_EQ(decoded.value().records.size(), 1u);
  EXPECT_EQ(decoded.value().records[0], "Name:Cup\n");

  const std::vector<std::uint8_t> erased(8192, 0xFF);
  const auto none = DecodeDataRegion(erased);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().message.find("erased"), std::string::npos);
  // An erased region makes the lookup itself fail, unlike an absent barcode, which succeeds with
  // an empty optional.
  EXPECT_FALSE(LookupBarcode(erased, "42"));
}

}  // namespace
}  // namespace quorvane

// Reads any bytes as what `inspect` reads from untrusted files: a whole image, a bare data
// region (a flash dump from 0x120000 on), and barcode look-ups in it. Nothing may read out of
// bounds, and a region that decodes must find each of its own barcodes where it lists them.
#include <cstdlib>
#include <string>

#include "convert/image_reader.h"
#include "convert/lookup_image.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::span<const std::uint8_t> bytes(data, size);

  if (const auto image = DecodeLookupImage(bytes); image.ok()) {
    const ImageHeaderInfo& header = *image.value().header;
    Check(header.trailing_bytes + ImageHeaderSize + image.value().region.end == size);
  }

  const auto region = DecodeDataRegion(bytes);
  if (region.ok()) {
    const DecodedRegion& decoded = region.value();
    Check(decoded.records.size() == decoded.entry_table.size());
    Check(decoded.end <= size);
    for (std::size_t i = 0; i < decoded.entry_table.size(); ++i) {
      // A key of filler alone stands for a barcode of 0xFF bytes; "\xFF" is one.
      std::string barcode = BarcodeOfKey(decoded.entry_table[i].key);
      if (barcode.empty()) barcode.assign(1, static_cast<char>(0xFF));
      const auto hit = LookupBarcode(bytes, barcode);
      Check(hit.ok() && hit.value() && hit.value()->entry == i &&
            hit.value()->record == decoded.records[i]);
    }
  }

  // Look-ups walk the index without the full decode's checks: they must stay in bounds on any
  // bytes. The barcodes tried are taken from the input itself.
  for (std::size_t at = 0; at + 13 <= size && at < 4 * 13; at += 13) {
    (void)LookupBarcode(bytes, std::string(reinterpret_cast<const char*>(data + at), 13));
  }
  (void)LookupBarcode(bytes, "5012345678900");
  return 0;
}

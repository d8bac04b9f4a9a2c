// Reads any bytes as a barcode list; every accepted list must build an image that decodes back
// to exactly its entries, and every barcode must be found through the index. The same bytes go
// through the list's form: what is found UTF-8 converts without damage, and damage is found
// inside the file.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/silent_operator.h"
#include "convert/barcode_list.h"
#include "convert/image_reader.h"
#include "convert/list_form.h"
#include "convert/lookup_image.h"

namespace {

class CheckingOperator : public quorvane::SilentOperator {
 public:
  void AppendLog(std::string_view text) override {
    if (text.empty()) std::abort();  // every message says something
  }
  void ShowMessage(std::string_view) override { std::abort(); }  // conversion shows no box
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  if (size == 0) return 0;
  // The first byte chooses the 13-digit check; the rest is the file.
  const std::atomic<bool> require_13_digits = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const TextForm form = FindListForm(text).form;
  const ConvertedList converted = ConvertToCodePage(text, form);
  Check(!converted.damage || converted.damage->offset < text.size());
  Check(form != TextForm::kUtf8 || !converted.damage);
  Check(form != TextForm::kPlain || converted.text == text);

  CheckingOperator op;
  auto entries = ParseBarcodeList(text, require_13_digits, op);
  if (!entries) return 0;
  Check(entries->size() <= MaxBarcodeCount);

  static auto image = std::make_unique<LookupImage>();
  image->Clear();
  BuildLookupImage(*entries, *image);
  SortBarcodeEntries(*entries);  // in the image's order
  const auto decoded = DecodeLookupImage(image->Built());
  Check(decoded.ok() && decoded.value().Intact());
  const DecodedRegion& region = decoded.value().region;
  Check(region.entry_table.size() == entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const BarcodeEntry& entry = (*entries)[i];
    Check(region.entry_table[i].key == entry.key);
    Check(region.records[i] == entry.record_text.substr(0, MaxRecordLength));
    // A barcode of 0xFF bytes alone has a key of filler only; "\xFF" stands for it.
    std::string barcode = BarcodeOfKey(entry.key);
    if (barcode.empty()) barcode.assign(1, static_cast<char>(0xFF));
    const auto hit = LookupBarcode(image->DataRegion(), barcode);
    Check(hit.ok() && hit.value() && hit.value()->entry == i);
  }
  return 0;
}

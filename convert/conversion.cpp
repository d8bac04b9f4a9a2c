/*
 * Runs a list through reading and checking, then into its lookup image; a rejected list returns
 * before the build, so `image` keeps what it held.
 */
#include "convert/conversion.h"

#include "convert/barcode_list.h"
#include "convert/messages.h"

namespace quorvane {

ConversionResult ConvertList(const std::string& path, const std::atomic<bool>& require_13_digits,
                             Operator& op, LookupImage& image, ListRejection* rejection) {
  auto entries = ReadBarcodeList(path, require_13_digits, op, rejection);
  if (!entries) return ConversionResult::kRejected;
  op.AppendLog(messages::kInTransition);
  BuildLookupImage(*entries, image);
  op.AppendLog(messages::kConversionSuccess);
  return ConversionResult::kConverted;
}

}  // namespace quorvane

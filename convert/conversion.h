// The conversion step: a list file read, checked and built into its lookup image.
#pragma once

#include <atomic>
#include <string>

#include "base/nodiscard.h"
#include "base/operator.h"
#include "base/regular_file.h"
#include "convert/barcode_list.h"
#include "convert/lookup_image.h"

namespace quorvane {

enum class QUORVANE_NODISCARD ConversionResult {
  kConverted,  // the list was taken and `image` holds its lookup image
  kRejected,   // the list was not taken; the reason has been told
};

// The conversion step of a load, a verify and `build`: reads and checks the list at `path`,
// then builds its lookup image into `image`, telling "In transition..." before the build and
// "Conversion Success!" after it. `rejection`, when given, gets the figures of a rejection.
ConversionResult ConvertList(const std::string& path, const std::atomic<bool>& require_13_digits,
                             Operator& op, LookupImage& image, ListRejection* rejection = nullptr);

}  // namespace quorvane

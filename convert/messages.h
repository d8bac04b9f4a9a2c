#pragma once

#include <string>

// The texts the barcode list reader tells the operator.
namespace quorvane::messages {

inline constexpr const char* kNoFile =
    "No files, please check that the file path is correct or occupied by other software.";
inline constexpr const char* kFileTooLarge =
    "File size is larger than the limit. Please delete the bar code and regenerate it.";
inline constexpr const char* kTooManyBarcodes =
    "File length is more than 2000 bars. Please delete the barcode and regenerate it.";
inline constexpr const char* kEmptyFile =
    "The file is empty: it has no title line. Please check the file and regenerate it.";
inline constexpr const char* kTooManyColumns =
    "Line 1 names more than 16 value columns. Please delete the extra columns and regenerate it.";
inline constexpr const char* kReadError =
    "The file could not be read to its end. Please check the file and try again.";

// The load job's words around the conversion.
inline constexpr const char* kInTransition = "In transition...";
inline constexpr const char* kConversionSuccess = "Conversion Success!";

std::string SizeIs(long long size);
std::string ThereAre(long long count);
std::string BarcodeTooLong(int line);
std::string BarcodeTooShort(int line);
std::string SameBarcode(int first_line, int second_line);

}  // namespace quorvane::messages
